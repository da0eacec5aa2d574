#pragma once
// The analysis searched as it did before its three shortcuts: PCRE2's UTF-8 check on every search
// of repaired text, the scheduled-time forms as one pattern, and match data made for each call.
// Only the analysis benchmark (and the test that holds both forms to the same results) turns it
// on, so that one run measures what the shortcuts gain on the same machine and load. Off by
// default; nothing else reads or sets it.

namespace zelvo::interno {

void usar_buscas_anteriores(bool sim);
bool buscas_anteriores();

}  // namespace zelvo::interno
