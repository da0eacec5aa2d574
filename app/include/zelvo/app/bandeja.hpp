#pragma once
// The tray's rules that need no window: the menu's entries and their two orders, what a menu
// entry or a click on the icon asks for and the launch flag.

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace zelvo {

inline constexpr std::string_view ID_BANDEJA = "principal";

enum class TipoItemMenu { simples, marcavel, separador };

struct ItemMenu {
  std::string_view id;  // empty for the separator
  std::string_view rotulo;
  TipoItemMenu tipo;
};

inline constexpr ItemMenu ITEM_ABRIR = {"abrir", "Abrir", TipoItemMenu::simples};
inline constexpr ItemMenu ITEM_ESCANEAR = {"escanear", "Escanear agora", TipoItemMenu::simples};
inline constexpr ItemMenu ITEM_PAUSAR = {"pausar", "Pausar monitoramento", TipoItemMenu::marcavel};
inline constexpr ItemMenu ITEM_SAIR = {"sair", "Sair", TipoItemMenu::simples};
inline constexpr ItemMenu ITEM_SEPARADOR = {"", "", TipoItemMenu::separador};

// The entries are made in this order (every one enabled, no accelerator)...
inline constexpr std::array<ItemMenu, 5> ORDEM_CRIACAO_MENU = {
    ITEM_ABRIR, ITEM_ESCANEAR, ITEM_PAUSAR, ITEM_SAIR, ITEM_SEPARADOR};
// ...and shown from top to bottom in this one.
inline constexpr std::array<ItemMenu, 5> ORDEM_EXIBICAO_MENU = {
    ITEM_ABRIR, ITEM_ESCANEAR, ITEM_PAUSAR, ITEM_SEPARADOR, ITEM_SAIR};

enum class AcaoBandeja { nada, mostrar_janela, escanear, alternar_pausa, sair };

// The entry's id, compared exactly; an unknown id asks for nothing.
AcaoBandeja ao_clicar_menu_bandeja(std::string_view id);

enum class TipoEventoIcone { clique, clique_duplo, entrada, movimento, saida };
enum class BotaoMouse { esquerdo, direito, meio };
enum class EstadoBotao { pressionado, solto };

struct EventoIconeBandeja {
  TipoEventoIcone tipo = TipoEventoIcone::clique;
  BotaoMouse botao = BotaoMouse::esquerdo;
  EstadoBotao estado = EstadoBotao::solto;
};

// Only a left click, on its release, shows the main window; every other event is ignored.
AcaoBandeja ao_clicar_icone_bandeja(const EventoIconeBandeja& evento);

// True when some argument, the program's path included, is exactly "--minimizado".
bool tem_arg_minimizado(std::span<const std::string_view> argumentos);
bool tem_arg_minimizado(int argc, const char* const* argv);

}  // namespace zelvo
