#pragma once

#include <string>
#include <string_view>

namespace zelvo::fontes_interno {

// `texto` (valid UTF-8) cut before the start tag that nests past 4,096 levels, and with the
// attributes of a tag past 64 left out (see preparo_html.cpp).
std::string preparar_html(std::string_view texto);

}  // namespace zelvo::fontes_interno
