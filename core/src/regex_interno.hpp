#pragma once
// The analysis searched as it did before its three shortcuts: PCRE2's UTF-8 check on every search
// of repaired text, the scheduled-time forms as one pattern, and match data made for each call.
// Only the analysis benchmark (and the test that holds both forms to the same results) turns it
// on, so that one run measures what the shortcuts gain on the same machine and load. Off by
// default; nothing else reads or sets it.
//
// The scans replaced later sit behind a switch of their own, so that their gain is measured
// against the analysis as it stood just before them: the byte-by-byte UTF-8 check, the
// white-space shortening that decodes every run, and the fixed patterns whose white-space runs
// backtrack into each other. Same rules: off by default, read by benchmarks and tests only.

#include "zelvo/core/regex.hpp"

namespace zelvo::interno {

void usar_buscas_anteriores(bool sim);
bool buscas_anteriores();

void usar_varreduras_anteriores(bool sim);
bool varreduras_anteriores();

// A fixed pattern in its current form, or in the one it replaced while the former scans are on.
inline const Regex& atual_ou_anterior(const Regex& atual, const Regex& anterior) {
  return varreduras_anteriores() ? anterior : atual;
}

}  // namespace zelvo::interno
