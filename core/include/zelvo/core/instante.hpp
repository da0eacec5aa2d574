#pragma once
// Instants in UTC and their RFC 3339 text.
//
// Three written forms:
//   texto_instante           1970-01-01T00:00:00Z           (tables: whole seconds, fixed width,
//                                                            so text order is time order)
//   texto_instante_fracao    1970-01-01T00:00:00.500Z       (event payloads: fraction as needed)
//   texto_instante_completo  1970-01-01T00:00:00.500+00:00  (setting descanso_pelando)
// The fraction, when not zero, has 3, 6 or 9 digits, the shortest that is exact. Seconds are
// never rounded up.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// Nanosecond precision; representable from 1677-09-21 to 2262-04-11.
using Instante = std::chrono::system_clock::time_point;

std::string texto_instante(Instante t);
std::string texto_instante_fracao(Instante t);
std::string texto_instante_completo(Instante t);

// Any RFC 3339 date-time, converted to UTC: date, 'T'/'t'/' ', time with an optional fraction
// (digits past the ninth are dropped), then 'Z'/'z' or +hh:mm/-hh:mm; nothing may follow. The
// calendar is checked (month length, leap years). None for an absent text, a text that does not
// parse, or an instant outside what `Instante` holds.
std::optional<Instante> ler_instante(std::optional<std::string_view> texto);

}  // namespace zelvo
