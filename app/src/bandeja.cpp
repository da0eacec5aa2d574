/*
 * Translates tray events and command-line arguments into decisions and carries none of them out:
 * the caller receives an action or a yes or no.
 */
#include "zelvo/app/bandeja.hpp"

#include <algorithm>

#include "zelvo/app/manifesto.hpp"

namespace zelvo {

AcaoBandeja ao_clicar_menu_bandeja(std::string_view id) {
  struct Entrada {
    std::string_view id;
    AcaoBandeja acao;
  };
  static constexpr Entrada ACOES[] = {
      {ITEM_SAIR.id, AcaoBandeja::sair},
      {ITEM_ABRIR.id, AcaoBandeja::mostrar_janela},
      {ITEM_ESCANEAR.id, AcaoBandeja::escanear},
      {ITEM_PAUSAR.id, AcaoBandeja::alternar_pausa},
  };
  // An id that is not in the table falls through to `nada`.
  for (const Entrada& e : ACOES) {
    if (e.id == id) return e.acao;
  }
  return AcaoBandeja::nada;
}

AcaoBandeja ao_clicar_icone_bandeja(const EventoIconeBandeja& evento) {
  // Only the release counts, so the press of the same click does not ask for the window too.
  const bool clique_esquerdo_solto = evento.tipo == TipoEventoIcone::clique &&
                                     evento.botao == BotaoMouse::esquerdo &&
                                     evento.estado == EstadoBotao::solto;
  return clique_esquerdo_solto ? AcaoBandeja::mostrar_janela : AcaoBandeja::nada;
}

bool tem_arg_minimizado(std::span<const std::string_view> argumentos) {
  return std::ranges::find(argumentos, ARG_MINIMIZADO) != argumentos.end();
}

bool tem_arg_minimizado(int argc, const char* const* argv) {
  // Starts at the program's own name; null entries are skipped, as a string_view cannot be built
  // from one.
  for (int i = 0; i < argc; ++i) {
    if (argv[i] != nullptr && std::string_view(argv[i]) == ARG_MINIMIZADO) return true;
  }
  return false;
}

}  // namespace zelvo
