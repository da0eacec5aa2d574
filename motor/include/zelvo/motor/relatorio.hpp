#pragma once
// What one phase of a monitoring cycle found (Telegram channels or store searches), and its
// one-line summary for the status.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zelvo/core/avaliacao.hpp"
#include "zelvo/core/instante.hpp"
#include "zelvo/store/alertas.hpp"
#include "zelvo/store/monitores.hpp"

namespace zelvo {

// How long a source that refused us (HTTP 403, 429 or 503) is left alone.
inline constexpr std::chrono::seconds DESCANSO{900};

// True while a source whose rest ends at `fim` still rests. A rest that ends more than its own
// length after `agora` was set while the clock ran ahead and has since been put back: it is
// over, or the source would stay quiet for as long as the clock had been wrong.
constexpr bool em_descanso(Instante fim, Instante agora) {
  return fim > agora && fim - agora <= DESCANSO;
}

// True for the statuses after which a source rests.
constexpr bool status_de_recusa(std::uint16_t status) {
  return status == 403 || status == 429 || status == 503;
}

struct OpcoesCiclo {
  // Age window for the posts of a channel never read before.
  std::chrono::nanoseconds idade_maxima = std::chrono::minutes(30);
};

// One monitor match of a cycle, stored or refused as a repeat.
struct Achado {
  AlertaCandidato candidato;
  std::optional<AlertaGravado> gravado;  // none: the store refused it as a repeat
  std::string link;
  std::string origem;
  std::string texto;
  bool repetido = false;  // exactly when `gravado` is none
};

struct Relatorio {
  std::vector<std::string> lidos;
  std::vector<std::pair<std::string, std::string>> falhas;  // (name, message)
  std::vector<std::string> descansando;
  std::vector<Achado> achados;
  std::uint64_t posts_novos = 0;
  // The "re:" terms that could not be read on a post that only they kept from an alert, as
  // (monitor, message) pairs, once per monitor and term. Not sources: the summary line's counts
  // leave them out.
  std::vector<std::pair<std::string, std::string>> termos_indecididos;
  // The stored monitors the phase left out, as (monitor, message) pairs. Not sources either.
  std::vector<std::pair<std::string, std::string>> monitores_ignorados;
};

// Notes the terms of `monitor` that could not be read on a post, unless already noted, under the
// name "monitor " followed by the monitor's name.
void anotar_indecididos(Relatorio& relatorio, const MonitorCfg& monitor,
                        const std::vector<TermoIndecidido>& termos);

// Notes each monitor left out of the phase: "monitor " and its name, or "monitor #" and its id
// when its document does not read, with "fica fora dos ciclos: " and why.
void anotar_ignorados(Relatorio& relatorio, const std::vector<MonitorIgnorado>& ignorados);

// "canais ok {}/{} | falhas {} | descansando {} | posts novos {} | achados {} (novos {})".
std::string linha_resumo(const Relatorio& relatorio);

// A text between double quotes with backslash escapes, as the lists of the summary write it.
std::string texto_na_lista(std::string_view texto);

}  // namespace zelvo
