/*
 * Pins the JSON text of a status by comparing it whole, so a renamed key, a changed order or an
 * added space fails here. One case takes a default status, where unset instants become null; the
 * other fills the fields with values that need escaping or a fraction.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "zelvo/app/status.hpp"

namespace zelvo {
namespace {

using namespace std::chrono;

// Counts from midnight UTC, so the machine's time zone cannot shift the expected texts.
Instante em(int ano, unsigned mes, unsigned dia, int h, int m, int s) {
  return sys_days{year{ano} / month{mes} / day{dia}} + hours{h} + minutes{m} + seconds{s};
}

TEST(JsonStatus, StatusNovo) {
  EXPECT_EQ(json_status(Status{}),
            "{\"rodando\":false,\"pausado\":false,\"intervalo_min\":0,\"ultima\":null,"
            "\"proxima\":null,\"resumo\":\"\",\"canais_ok\":0,\"falhas\":[],"
            "\"novos_na_ultima\":0,\"busca_ativa\":false,\"busca_intervalo_min\":0,"
            "\"busca_ultima\":null}");
}

TEST(JsonStatus, TodosOsCamposNaOrdemEInstantesComFracaoSoQuandoHa) {
  Status s;
  s.rodando = true;
  s.pausado = true;
  s.intervalo_min = 5;
  s.ultima = em(2026, 3, 1, 10, 0, 0);
  s.proxima = em(2026, 3, 1, 10, 5, 0) + milliseconds(250);
  s.resumo = "canais ok 1/2 | \"x\"";
  s.canais_ok = 1;
  // Each failure becomes a two-item array; the newline must come out escaped, the slashes as they
  // are.
  s.falhas = {{"canal", "HTTP 429 em https://t.me/s/canal"}, {"outro", "linha\nnova"}};
  s.novos_na_ultima = 3;
  s.busca_ativa = true;
  s.busca_intervalo_min = 30;
  // One microsecond takes six digits, .000001, where the 250 ms above take three.
  s.busca_ultima = em(2026, 3, 1, 9, 30, 0) + microseconds(1);
  EXPECT_EQ(json_status(s),
            "{\"rodando\":true,\"pausado\":true,\"intervalo_min\":5,"
            "\"ultima\":\"2026-03-01T10:00:00Z\",\"proxima\":\"2026-03-01T10:05:00.250Z\","
            "\"resumo\":\"canais ok 1/2 | \\\"x\\\"\",\"canais_ok\":1,"
            "\"falhas\":[[\"canal\",\"HTTP 429 em https://t.me/s/canal\"],[\"outro\","
            "\"linha\\nnova\"]],\"novos_na_ultima\":3,\"busca_ativa\":true,"
            "\"busca_intervalo_min\":30,\"busca_ultima\":\"2026-03-01T09:30:00.000001Z\"}");
}

}  // namespace
}  // namespace zelvo
