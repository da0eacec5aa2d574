#pragma once
// How much of a value from outside an error text quotes: enough to recognise it, never so much
// that a hostile value makes the text, and the reply that carries it, as large as itself.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvo {

inline constexpr std::size_t LIMITE_CITACAO = 100;  // characters

// True when `texto` holds more than LIMITE_CITACAO characters.
bool longo_para_citar(std::string_view texto);

// `texto` itself when it is not too long to quote; else its first LIMITE_CITACAO characters,
// never cutting one in half, followed by "…".
std::string inicio_para_citar(std::string_view texto);

}  // namespace zelvo
