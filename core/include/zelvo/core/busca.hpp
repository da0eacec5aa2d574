#pragma once
// The store-search text of a product monitor.

#include <optional>
#include <string>
#include <string_view>

#include "zelvo/core/monitor.hpp"

namespace zelvo {

// The search text (at most 100 characters) of an active product monitor with the store search
// switched on; none otherwise or when nothing searchable is left.
std::optional<std::string> consulta_busca(const MonitorCfg& cfg);

// One typed term as a search word: none for a "re:" term, else the term without trailing "!".
std::optional<std::string> termo_para_busca(std::string_view termo);

// Every character that is not a letter, a number or "-" becomes one space.
std::string limpar_busca(std::string_view texto);

}  // namespace zelvo
