/*
 * Checks writing and reading of UTC instants held as 64-bit nanoseconds since 1970. Three written
 * forms exist: whole seconds, with fraction and "Z", and with fraction and "+00:00". Reading takes
 * RFC 3339 text with any offset below 24 hours and returns nullopt for bad shape, impossible dates
 * or instants beyond the 64-bit range.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo/core/instante.hpp"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

Instante em(std::chrono::nanoseconds desde_1970) { return Instante{desde_1970}; }

TEST(Instante, TresFormasEscritas) {
  struct Caso {
    std::chrono::nanoseconds t;
    std::string inteiro, fracao, completo;
  };
  // The fraction is written with no digits or with three, six or nine, the shortest that loses
  // nothing: 500 ms gives .500 and 1,120,000 ns gives .001120. Before 1970 the seconds round down,
  // so -1 ns belongs to 23:59:59 of the previous day.
  const std::vector<Caso> casos = {
      {0ns, "1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z", "1970-01-01T00:00:00+00:00"},
      {999'999'999ns, "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.999999999Z",
       "1970-01-01T00:00:00.999999999+00:00"},
      {500ms, "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.500Z", "1970-01-01T00:00:00.500+00:00"},
      {1us, "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.000001Z",
       "1970-01-01T00:00:00.000001+00:00"},
      {1'120'000ns, "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.001120Z",
       "1970-01-01T00:00:00.001120+00:00"},
      {-1ns, "1969-12-31T23:59:59Z", "1969-12-31T23:59:59.999999999Z",
       "1969-12-31T23:59:59.999999999+00:00"},
      // 2024-02-29T13:45:07.25Z
      {std::chrono::sys_days{std::chrono::year{2024} / 2 / 29}.time_since_epoch() + 13h + 45min +
           7s + 250ms,
       "2024-02-29T13:45:07Z", "2024-02-29T13:45:07.250Z", "2024-02-29T13:45:07.250+00:00"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(texto_instante(em(c.t)), c.inteiro);
    EXPECT_EQ(texto_instante_fracao(em(c.t)), c.fracao);
    EXPECT_EQ(texto_instante_completo(em(c.t)), c.completo);
    // Every form reads back; the whole-second one floored.
    EXPECT_EQ(ler_instante(c.completo), em(c.t));
    EXPECT_EQ(ler_instante(c.fracao), em(c.t));
    // floor matters for negative instants: -1 ns must become -1 s, whereas truncation would give
    // 0.
    EXPECT_EQ(ler_instante(c.inteiro), std::chrono::floor<std::chrono::seconds>(em(c.t)));
  }
}

TEST(Instante, OPrimeiroInstanteLidoSeEscreve) {
  // The earliest instant the reader takes lies within a second of the 64-bit nanosecond
  // minimum: writing it once overflowed while flooring to whole seconds.
  const std::string texto = "1677-09-21T00:12:43.145224192Z";
  const auto t = ler_instante(texto);
  ASSERT_TRUE(t.has_value());
  // This rounded text names a moment before the 64-bit minimum, so only the forms with a fraction
  // can be read back to an instant.
  EXPECT_EQ(texto_instante(*t), "1677-09-21T00:12:43Z");
  EXPECT_EQ(texto_instante_fracao(*t), texto);
  EXPECT_EQ(texto_instante_completo(*t), "1677-09-21T00:12:43.145224192+00:00");
  EXPECT_EQ(ler_instante(texto_instante_completo(*t)), t);
}

TEST(Instante, AgoraVoltaIgual) {
  const Instante agora = std::chrono::system_clock::now();
  EXPECT_EQ(ler_instante(texto_instante_completo(agora)), agora);
  // Twenty characters are the fixed width of "YYYY-MM-DDTHH:MM:SSZ".
  EXPECT_EQ(texto_instante(agora).size(), 20u);
}

TEST(Instante, LeituraAceita) {
  // Gives midnight UTC of a date as a duration since 1970, to which the cases add their time of
  // day.
  const auto dia = [](int a, unsigned m, unsigned d) {
    return std::chrono::sys_days{std::chrono::year{a} / m / d}.time_since_epoch();
  };
  struct Caso {
    std::string texto;
    std::chrono::nanoseconds t;
  };
  // The offset is subtracted to reach UTC, which may change the day: 00:10 at +05:45 is 18:25 of
  // the day before, and 23:30 at -01:00 is 00:30 of the next. Second 60 rolls over to the
  // following midnight. The last value is written as a subtraction because 9223372036854775808
  // does not fit a signed 64-bit literal.
  const std::vector<Caso> casos = {
      {"1970-01-01T00:00:00Z", 0ns},
      {"1970-01-01t00:00:00z", 0ns},
      {"1970-01-01 00:00:00.5+00:00", 500ms},
      {"1970-01-01T03:00:00+03:00", 0ns},
      {"1970-01-01T00:00:00-00:00", 0ns},
      {"2025-03-01T10:00:00+03:00", dia(2025, 3, 1) + 7h},
      {"2024-12-31T23:30:00-01:00", dia(2025, 1, 1) + 30min},
      {"2025-01-01T00:10:00+05:45", dia(2024, 12, 31) + 18h + 25min},
      {"2024-01-01T00:00:00.000+23:59", dia(2023, 12, 31) + 1min},
      {"2024-01-01T00:00:00-23:59", dia(2024, 1, 1) + 23h + 59min},
      {"1970-01-01T00:00:00.1234567899Z", 123'456'789ns},  // past the ninth digit: dropped
      {"1969-12-31T23:59:59.5Z", -500ms},
      {"1969-12-31T23:59:59.9999999999Z", -1ns},  // dropped digits round towards the past
      {"2024-02-29T12:00:00Z", dia(2024, 2, 29) + 12h},
      {"2000-02-29T00:00:00Z", dia(2000, 2, 29)},
      {"2023-12-31T23:59:60Z", dia(2024, 1, 1)},  // a leap second
      {"2262-04-11T23:47:16.854775807Z", 9'223'372'036'854'775'807ns},
      {"1677-09-21T00:12:43.145224192Z", -9'223'372'036'854'775'807ns - 1ns},
  };
  for (const auto& c : casos) EXPECT_EQ(ler_instante(c.texto), em(c.t)) << c.texto;
}

TEST(Instante, LeituraRecusa) {
  // The shape is strict: no surrounding spaces, fixed digit counts, a colon inside the offset, a
  // dot before the fraction and ASCII digits only. Dates follow the calendar, so 1900 has no
  // February 29. Second 61 is refused although 60 is accepted, and the last case lies one
  // nanosecond past the maximum.
  const std::vector<std::string> casos = {
      "",
      "1970-01-01",
      "1970-01-01T00:00:00",
      "1970-01-01T00:00Z",
      "1970-01-01T00:00:00Zx",
      "1970-01-01T00:00:00Z ",
      " 1970-01-01T00:00:00Z",
      "1970-01-01X00:00:00Z",
      "1970-01-01T00:00:00.Z",
      "1970-01-01T00:00:00,5Z",
      "1970-1-01T00:00:00Z",
      "70-01-01T00:00:00Z",
      "2023-02-29T00:00:00Z",
      "1900-02-29T00:00:00Z",
      "2024-04-31T00:00:00Z",
      "2024-13-01T00:00:00Z",
      "2024-00-10T00:00:00Z",
      "2024-01-00T00:00:00Z",
      "2024-01-01T24:00:00Z",
      "2024-01-01T00:60:00Z",
      "2024-01-01T00:00:61Z",
      "2024-01-01T00:00:00+24:00",
      "2024-01-01T00:00:00+03:60",
      "2024-01-01T00:00:00+0300",
      "2024-01-01T00:00:00+03",
      "2024-01-01T00:00:00 +03:00",
      "2024-01-01T00:00:00UTC",
      "２024-01-01T00:00:00Z",
      // Valid RFC 3339, but outside what the clock holds.
      "9999-12-31T23:59:59Z",
      "0000-01-01T00:00:00Z",
      "2262-04-11T23:47:16.854775808Z",
  };
  for (const auto& c : casos) EXPECT_EQ(ler_instante(c), std::nullopt) << c;
  // The reader also takes an optional text, and an absent one simply stays absent.
  EXPECT_EQ(ler_instante(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace zelvo
