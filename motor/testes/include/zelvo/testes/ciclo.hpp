#pragma once
// Helpers for the tests of the monitoring cycle: a database in a throw-away folder, product
// monitors, and the pages that the local HTTPS server serves in place of the two sources.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelvo/core/instante.hpp"
#include "zelvo/core/monitor.hpp"
#include "zelvo/fontes/telegram.hpp"
#include "zelvo/store/banco.hpp"
#include "zelvo/testes/pasta_de_teste.hpp"

namespace zelvo::testes {

// Where a stored rest ends, from now, and whether the source still rests then (its rest being 15
// minutes long): over at its end, and over when it ends further off than its own length.
struct FimDeDescanso {
  std::chrono::seconds depois_de_agora;
  bool descansa;
};
inline constexpr std::array<FimDeDescanso, 6> FINS_DE_DESCANSO = {{
    {std::chrono::seconds(-1), false},
    {std::chrono::seconds(0), false},
    {std::chrono::minutes(10), true},
    {std::chrono::minutes(15), true},
    {std::chrono::minutes(15) + std::chrono::seconds(1), false},
    {std::chrono::years(1), false},
}};

// A fresh database file in a folder of its own, removed at the end.
class BancoTemporario {
 public:
  BancoTemporario();
  ~BancoTemporario();
  BancoTemporario(const BancoTemporario&) = delete;
  BancoTemporario& operator=(const BancoTemporario&) = delete;

  const std::filesystem::path& caminho() const { return arquivo_; }
  // A new connection (aborts the test program when it cannot be opened).
  Banco abrir() const;

 private:
  PastaDeTeste pasta_;
  std::filesystem::path arquivo_;
};

// A product monitor firing on any of `algum`, with a price ceiling (centavos) high enough for
// the tests; store search switched on.
MonitorCfg monitor_produto(std::string nome, std::vector<std::string> algum,
                           std::int64_t preco_max = 1'000'000'00);

// Stores the monitor and returns its id (aborts the test program on failure).
std::int64_t gravar(Banco& banco, const MonitorCfg& cfg);

// `quantos` posts of `canal`, a minute older than `agora`, each a television of its own price and
// link: every one is an alert of its own for a monitor of "televisor".
std::vector<PostTelegram> posts_de_televisores(const std::string& canal, int quantos,
                                               Instante agora);

struct PostFalso {
  std::int64_t id = 1;
  std::string texto;
  std::optional<Instante> quando;
  std::vector<std::string> links;
};

// A channel preview page in the markup the preview reader expects.
std::string pagina_telegram(std::string_view canal, const std::vector<PostFalso>& posts);

struct OfertaFalsa {
  std::string id;
  std::string titulo;
  std::string preco;  // the stamp text, e.g. "R$ 1.299,90"
  std::optional<std::string> loja;
  std::optional<std::string> tempo;  // the relative time text, e.g. "5 min"
  bool inativa = false;
};

// A deals-site results page with one card per deal.
std::string pagina_pelando(const std::vector<OfertaFalsa>& ofertas);

}  // namespace zelvo::testes
