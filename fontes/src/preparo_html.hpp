#pragma once

#include <string>
#include <string_view>

namespace zelvo::interno {

// `texto` (valid UTF-8) cut before the start tag that nests past 4,096 levels, and with the
// attributes of a tag past 64 left out (see preparo_html.cpp). With `sem_desenhos`, the shapes
// inside an <svg> drawing that holds only shapes and white space are left out too: the <svg>
// element and its white space stay where they were.
std::string preparar_html(std::string_view texto, bool sem_desenhos = false);

}  // namespace zelvo::interno
