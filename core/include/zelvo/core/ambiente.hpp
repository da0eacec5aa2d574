#pragma once
// How the environment is read: through a function, so that a test hands a fixed environment in
// place of calling setenv in a threaded process.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// Reads one environment variable; none when it is not set (set to an empty text is not unset).
using LerVariavel = std::function<std::optional<std::string>(std::string_view nome)>;

// This process's own environment.
std::optional<std::string> variavel_do_processo(std::string_view nome);

}  // namespace zelvo
