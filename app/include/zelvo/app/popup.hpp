#pragma once
// The lines of the alert pop-up: one line per newly stored alert, and the content the pop-up page
// draws.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zelvo/core/trava_envenenavel.hpp"
#include "zelvo/motor/relatorio.hpp"

namespace zelvo {

struct ItemPopup {
  std::optional<std::int64_t> id;  // the stored alert; none for a line that is no stored alert
  std::string titulo;
  std::optional<std::string> preco;  // already written as money text
  std::string detalhe;               // the reason, then " · " and the store's name when known
  std::string link;

  bool operator==(const ItemPopup&) const = default;
};

struct ConteudoPopup {
  std::vector<ItemPopup> itens;  // at most 3, newest push first
  std::uint64_t mais = 0;        // lines pushed since the last close that no longer fit

  bool operator==(const ConteudoPopup&) const = default;
};

// The pop-up queue shared by the shell and the commands: one lock over the lines and `mais`.
using FilaPopup = Envenenavel<ConteudoPopup>;

// Puts `novos` in front of the queued lines, keeps the first 3 and adds the number dropped to
// `mais`. Returns the content to send. Pure; the caller holds the lock.
ConteudoPopup empurrar_no_popup(ConteudoPopup& fila, std::vector<ItemPopup> novos);

// The pop-up's height in logical pixels: the page's content height held within 80 to 720.
double altura_popup(double altura_conteudo);

// A rectangle or a point in physical pixels.
struct AreaTela {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t largura = 0;
  std::int32_t altura = 0;
};
struct PontoTela {
  std::int32_t x = 0;
  std::int32_t y = 0;

  bool operator==(const PontoTela&) const = default;
};

// Where the pop-up's outer top-left corner goes so that its client area, 380 × `altura` logical
// pixels, ends 14 logical pixels short of the work area's right and bottom edges, whatever the
// frame: `externa` and `interna` are the window's outer and client-area origins now. `altura` is
// the clamped height. Pure.
PontoTela posicao_popup(const AreaTela& area_trabalho, double escala, PontoTela externa,
                        PontoTela interna, double altura);

// The pop-up line of one match of a cycle. Pure.
ItemPopup item_do_alerta(const Achado& achado);

// {"id":…,"titulo":…,"preco":…,"detalhe":…,"link":…}; an absent id or price is null.
std::string json_item_popup(const ItemPopup& item);
// {"itens":[…],"mais":…}.
std::string json_conteudo_popup(const ConteudoPopup& conteudo);

}  // namespace zelvo
