#include "zelvo/core/instante.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <limits>

namespace zelvo {
namespace {

using std::chrono::days;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Date and time of day in whole seconds (floored, also before 1970) plus the nanoseconds left.
std::string data_e_hora(Instante t, std::int64_t& nanos) {
  // Split by hand: flooring the nanosecond count itself overflows for the earliest instants the
  // reader accepts (within a second of the 64-bit nanosecond minimum).
  const std::int64_t n = std::chrono::time_point_cast<nanoseconds>(t).time_since_epoch().count();
  std::int64_t segundos = n / 1'000'000'000;
  nanos = n % 1'000'000'000;
  if (nanos < 0) {
    nanos += 1'000'000'000;
    --segundos;
  }
  const std::chrono::sys_seconds s{seconds(segundos)};
  const auto d = std::chrono::floor<days>(s);
  const std::chrono::year_month_day ymd{d};
  const std::chrono::hh_mm_ss hms{s - d};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                     hms.hours().count(), hms.minutes().count(), hms.seconds().count());
}

void anexar_fracao(std::string& s, std::int64_t nanos) {
  if (nanos == 0) return;
  if (nanos % 1'000'000 == 0) {
    s += fmt::format(".{:03}", nanos / 1'000'000);
  } else if (nanos % 1'000 == 0) {
    s += fmt::format(".{:06}", nanos / 1'000);
  } else {
    s += fmt::format(".{:09}", nanos);
  }
}

// Reads exactly `n` decimal digits at `p`.
bool digitos(std::string_view s, std::size_t& p, std::size_t n, int& valor) {
  if (p + n > s.size()) return false;
  valor = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const char c = s[p + k];
    if (c < '0' || c > '9') return false;
    valor = valor * 10 + (c - '0');
  }
  p += n;
  return true;
}

bool literal(std::string_view s, std::size_t& p, char c) {
  if (p < s.size() && s[p] == c) {
    ++p;
    return true;
  }
  return false;
}

}  // namespace

std::string texto_instante(Instante t) {
  std::int64_t nanos = 0;
  return data_e_hora(t, nanos) + "Z";
}

std::string texto_instante_fracao(Instante t) {
  std::int64_t nanos = 0;
  std::string s = data_e_hora(t, nanos);
  anexar_fracao(s, nanos);
  s += 'Z';
  return s;
}

std::string texto_instante_completo(Instante t) {
  std::int64_t nanos = 0;
  std::string s = data_e_hora(t, nanos);
  anexar_fracao(s, nanos);
  s += "+00:00";
  return s;
}

std::optional<Instante> ler_instante(std::optional<std::string_view> texto) {
  if (!texto) return std::nullopt;
  const std::string_view s = *texto;
  std::size_t p = 0;
  int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0;
  if (!digitos(s, p, 4, ano) || !literal(s, p, '-') || !digitos(s, p, 2, mes) ||
      !literal(s, p, '-') || !digitos(s, p, 2, dia)) {
    return std::nullopt;
  }
  if (p >= s.size() || (s[p] != 'T' && s[p] != 't' && s[p] != ' ')) return std::nullopt;
  ++p;
  if (!digitos(s, p, 2, hora) || !literal(s, p, ':') || !digitos(s, p, 2, minuto) ||
      !literal(s, p, ':') || !digitos(s, p, 2, segundo)) {
    return std::nullopt;
  }
  // 60 is a leap second; it counts as the first second of the next minute.
  if (hora > 23 || minuto > 59 || segundo > 60) return std::nullopt;
  std::int64_t nanos = 0;
  if (literal(s, p, '.')) {
    std::size_t n = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
      if (n < 9) nanos = nanos * 10 + (s[p] - '0');
      ++n;
      ++p;
    }
    if (n == 0) return std::nullopt;
    for (std::size_t k = n; k < 9; ++k) nanos *= 10;
  }
  std::int64_t desvio = 0;  // seconds east of UTC
  if (p < s.size() && (s[p] == 'Z' || s[p] == 'z')) {
    ++p;
  } else if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
    const bool negativo = s[p] == '-';
    ++p;
    int dh = 0, dm = 0;
    if (!digitos(s, p, 2, dh) || !literal(s, p, ':') || !digitos(s, p, 2, dm)) {
      return std::nullopt;
    }
    if (dh > 23 || dm > 59) return std::nullopt;
    desvio = (dh * 60 + dm) * 60;
    if (negativo) desvio = -desvio;
  } else {
    return std::nullopt;
  }
  if (p != s.size()) return std::nullopt;

  const std::chrono::year_month_day ymd{std::chrono::year{ano},
                                        std::chrono::month{static_cast<unsigned>(mes)},
                                        std::chrono::day{static_cast<unsigned>(dia)}};
  if (!ymd.ok()) return std::nullopt;
  const std::int64_t dias = std::chrono::sys_days{ymd}.time_since_epoch().count();
  std::int64_t segs = dias * 86400 + hora * 3600 + minuto * 60 + segundo - desvio;
  // Borrow a second so the product stays in range at the lower end of the clock.
  if (segs < 0 && nanos > 0) {
    ++segs;
    nanos -= 1'000'000'000;
  }
  // Outside the nanosecond range of the clock: not an instant we can hold.
  std::int64_t total = 0;
  if (__builtin_mul_overflow(segs, std::int64_t{1'000'000'000}, &total) ||
      __builtin_add_overflow(total, nanos, &total)) {
    return std::nullopt;
  }
  return Instante{std::chrono::duration_cast<Instante::duration>(nanoseconds{total})};
}

}  // namespace zelvo
