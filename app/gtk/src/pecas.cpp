// Stand-ins until the shared pieces land; each keeps the contract of pecas.hpp.
#include "pecas.hpp"

#include <fmt/format.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace zelvo::interno {

std::string_view id_aplicacao() { return "io.github.zelvo"; }
std::string_view titulo_principal() { return "Zelvo — monitor de promoções"; }
std::string_view titulo_popup() { return "Zelvo — alerta"; }

std::string politica_conteudo() {
  return "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
         "connect-src ipc: http://ipc.localhost";
}

std::optional<Recurso> recurso_embutido(std::string_view chave) {
  static constexpr std::pair<std::string_view, std::string_view> TIPOS[] = {
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
  };
  for (auto [ext, tipo] : TIPOS) {
    if (!chave.ends_with(ext)) continue;
    std::ifstream f(std::string(ZELVO_UI_DIR) + std::string(chave), std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    return Recurso{s.str(), std::string(tipo), ext == ".html"};
  }
  return std::nullopt;
}

std::optional<Icone> icone_padrao() {
  Icone i{32, 32, std::vector<std::uint8_t>(32 * 32 * 4)};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const double dx = x - 15.5, dy = y - 15.5;
      std::uint8_t* p = &i.rgba[(y * 32 + x) * 4];
      if (dx * dx + dy * dy <= 15.5 * 15.5) {
        p[0] = 20, p[1] = 140, p[2] = 90, p[3] = 255;
      }
    }
  return i;
}

std::string dica_bandeja(std::uint64_t n) {
  if (n == 0) return "Zelvo — monitorando";
  if (n == 1) return "Zelvo — 1 alerta não lido";
  return fmt::format("Zelvo — {} alertas não lidos", n);
}

std::string nome_icone_bandeja(std::uint64_t n) {
  if (n == 0) return "zelvo";
  if (n > 9) return "zelvo-9mais";
  return fmt::format("zelvo-{}", n);
}

Icone icone_janela(const Icone& base, std::uint64_t n, std::uint32_t lado) {
  Icone r = base;
  if (n == 0 || lado == 0) return r;
  lado = std::min({lado, base.largura, base.altura});
  for (std::uint32_t y = base.altura - lado; y < base.altura; ++y)
    for (std::uint32_t x = base.largura - lado; x < base.largura; ++x) {
      std::uint8_t* p = &r.rgba[(y * base.largura + x) * 4];
      p[0] = 217, p[1] = 45, p[2] = 32, p[3] = 255;
    }
  return r;
}

std::expected<void, std::string> escrever_icones_bandeja(const std::filesystem::path& pasta,
                                                         const Icone& base) {
  for (std::uint64_t n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
    Icone i = icone_janela(base, n, 20);
    GdkPixbuf* pb = gdk_pixbuf_new_from_data(
        i.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(i.largura),
        static_cast<int>(i.altura), static_cast<int>(i.largura * 4), nullptr, nullptr);
    const std::string arq = (pasta / (nome_icone_bandeja(n) + ".png")).string();
    GError* erro = nullptr;
    const bool ok = gdk_pixbuf_save(pb, arq.c_str(), "png", &erro, nullptr);
    g_object_unref(pb);
    if (!ok) {
      std::string t = erro ? erro->message : "?";
      if (erro) g_error_free(erro);
      return std::unexpected(fmt::format("não foi possível gravar o ícone {}: {}", arq, t));
    }
  }
  return {};
}

double limitar_altura_popup(double altura) { return std::clamp(altura, 80.0, 720.0); }

Ponto posicao_popup(AreaTrabalho area, double escala, Ponto externo, Ponto interno, double altura) {
  const double h = limitar_altura_popup(altura);
  const int dx = static_cast<int>(394 * escala);
  const int dy = static_cast<int>((h + 14) * escala);
  return {area.x + area.largura + (externo.x - interno.x) - dx,
          area.y + area.altura + (externo.y - interno.y) - dy};
}

std::vector<ItemMenu> itens_menu_criacao() {
  return {{"abrir", "Abrir"},
          {"escanear", "Escanear agora"},
          {"pausar", "Pausar monitoramento", true},
          {"sair", "Sair"},
          {"", "", false, true}};
}
std::vector<std::string_view> ordem_menu_exibicao() {
  return {"abrir", "escanear", "pausar", "", "sair"};
}
bool pausado_de_config(const std::optional<std::string>& valor) { return valor && *valor == "1"; }
bool pedido_minimizado(std::span<const std::string> argumentos) {
  return std::ranges::find(argumentos, std::string("--minimizado")) != argumentos.end();
}

void tocar_som(std::string_view) {}

std::expected<void, std::string> ativar_inicio_sistema(const std::filesystem::path&) {
  return std::unexpected("início com o sistema indisponível");
}
std::expected<void, std::string> desativar_inicio_sistema() { return {}; }
std::expected<bool, std::string> inicio_sistema_ativo() { return false; }

}  // namespace zelvo::interno
