#pragma once
// What the JSON reader, the writer and the record readers share inside the library: the fault
// texts, and how a message shows a number or a text.

#include <string>
#include <string_view>

namespace zelvo::json::interno {

inline constexpr std::string_view EOF_VALOR = "EOF while parsing a value";
inline constexpr std::string_view EOF_LISTA = "EOF while parsing a list";
inline constexpr std::string_view EOF_OBJETO = "EOF while parsing an object";
inline constexpr std::string_view EOF_STRING = "EOF while parsing a string";
inline constexpr std::string_view ESPERA_VALOR = "expected value";
inline constexpr std::string_view NUMERO_INVALIDO = "invalid number";
inline constexpr std::string_view FORA_DA_FAIXA = "number out of range";

// Shortest decimal digits of a finite, non-zero |d| and the exponent of the first one:
// d = 0.d1d2d3... * 10^(expoente + 1).
void digitos_curtos(double d, std::string& digitos, int& expoente);

// How a message shows a float: every digit in place, never an exponent, and ".0" when there is
// no fraction ("1999.0", "0.0001", "-0.0").
std::string real_para_mensagem(double d);

// A text as a message quotes it: in double quotes, with quotes, backslashes and control
// characters escaped.
std::string texto_para_mensagem(std::string_view t);

std::string tipo_invalido_msg(std::string_view encontrado, std::string_view esperado);

}  // namespace zelvo::json::interno
