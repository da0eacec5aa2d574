#pragma once
// The pure pieces of the shell as the window code uses them: identity, pages, icons, badges,
// sounds, placement and the start-with-session entry. Only this file and pecas.cpp know where
// each one is implemented.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::interno {

// Identity and the main window's definition.
std::string_view id_aplicacao();
std::string_view titulo_principal();
std::string_view titulo_popup();
inline constexpr int LARGURA_PRINCIPAL = 980;
inline constexpr int ALTURA_PRINCIPAL = 700;
inline constexpr int LARGURA_MINIMA = 720;
inline constexpr int ALTURA_MINIMA = 480;
inline constexpr int LARGURA_POPUP = 380;
inline constexpr int ALTURA_POPUP_INICIAL = 140;

// The policy sent with every HTML answer.
std::string politica_conteudo();

// One embedded file, decompressed, with its full content type (charset included).
struct Recurso {
  std::string bytes;
  std::string tipo;
  bool html = false;
};
std::optional<Recurso> recurso_embutido(std::string_view chave);

// The program's icon as straight RGBA rows.
struct Icone {
  std::uint32_t largura = 0;
  std::uint32_t altura = 0;
  std::vector<std::uint8_t> rgba;
};
std::optional<Icone> icone_padrao();

// The tooltip text for `n` unread alerts.
std::string dica_bandeja(std::uint64_t n);
// Writes every badged tray icon into `pasta`; then names by count.
std::expected<void, std::string> escrever_icones_bandeja(const std::filesystem::path& pasta,
                                                         const Icone& base);
std::string nome_icone_bandeja(std::uint64_t n);
// The window icon with the badge of `lado` pixels in its lower-right corner (plain at 0).
Icone icone_janela(const Icone& base, std::uint64_t n, std::uint32_t lado);

// Pop-up placement, in physical pixels.
struct AreaTrabalho {
  int x = 0, y = 0, largura = 0, altura = 0;
};
struct Ponto {
  int x = 0, y = 0;
};
double limitar_altura_popup(double altura);
Ponto posicao_popup(AreaTrabalho area, double escala, Ponto externo, Ponto interno, double altura);

// The tray menu.
struct ItemMenu {
  std::string_view id;
  std::string_view rotulo;
  bool marcavel = false;
  bool separador = false;
};
std::vector<ItemMenu> itens_menu_criacao();
std::vector<std::string_view> ordem_menu_exibicao();  // ids; "" is the separator
bool pausado_de_config(const std::optional<std::string>& valor);
bool pedido_minimizado(std::span<const std::string> argumentos);

void tocar_som(std::string_view nome);

std::expected<void, std::string> ativar_inicio_sistema(const std::filesystem::path& programa);
std::expected<void, std::string> desativar_inicio_sistema();
std::expected<bool, std::string> inicio_sistema_ativo();

}  // namespace zelvo::interno
