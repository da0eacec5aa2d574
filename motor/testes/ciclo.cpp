/*
 * Builds what the cycle tests run on: a database file, stored monitors, ready-made posts and the
 * HTML of both sources. A test opens a BancoTemporario, stores monitors through gravar, and either
 * passes posts on directly or serves a generated page for the real readers to parse. Set-up
 * failures abort the program instead of returning an error, so callers get plain values.
 */
#include "zelvo/testes/ciclo.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "zelvo/store/monitores.hpp"

namespace zelvo::testes {

namespace {

// Being noreturn, it lets the callers dereference their result right after the check.
[[noreturn]] void abortar(const std::string& mensagem) {
  std::fprintf(stderr, "%s\n", mensagem.c_str());
  std::abort();
}

// Works character by character, so the ampersands it adds are not escaped again: "a<b" becomes
// "a&lt;b". A newline becomes a br element, as a bare one would be mere white space in HTML.
std::string escapar_html(std::string_view texto) {
  std::string saida;
  for (char c : texto) {
    switch (c) {
      case '&':
        saida += "&amp;";
        break;
      case '<':
        saida += "&lt;";
        break;
      case '>':
        saida += "&gt;";
        break;
      case '"':
        saida += "&quot;";
        break;
      case '\n':
        saida += "<br/>";
        break;
      default:
        saida += c;
    }
  }
  return saida;
}

}  // namespace

// The path is built from `pasta_`, which must therefore stay declared before `arquivo_`.
BancoTemporario::BancoTemporario() : arquivo_(pasta_ / "zelvo.db") {}

BancoTemporario::~BancoTemporario() = default;

// Each call opens the same file again, so a test can hold several connections to one database.
Banco BancoTemporario::abrir() const {
  auto banco = abrir_banco(arquivo_);
  if (!banco) abortar("abrir o banco de teste: " + banco.error().mensagem());
  return std::move(*banco);
}

MonitorCfg monitor_produto(std::string nome, std::vector<std::string> algum,
                           std::int64_t preco_max) {
  MonitorCfg cfg;
  cfg.nome = std::move(nome);
  cfg.tipo = TipoMonitor::produto;
  cfg.casamento.algum = std::move(algum);
  cfg.preco_max = preco_max;
  cfg.buscar_lojas = true;
  return cfg;
}

std::int64_t gravar(Banco& banco, const MonitorCfg& cfg) {
  // Stored in a transaction of its own and stamped with the system clock, not with the `agora` a
  // test may choose.
  auto id = em_transacao(banco, [&](Transacao& t) {
    return gravar_monitor(t, cfg, std::chrono::system_clock::now());
  });
  if (!id) abortar("gravar o monitor de teste: " + id.error().mensagem());
  return *id;
}

std::vector<PostTelegram> posts_de_televisores(const std::string& canal, int quantos,
                                               Instante agora) {
  std::vector<PostTelegram> posts;
  for (int i = 1; i <= quantos; ++i) {
    PostTelegram p;
    p.canal = canal;
    p.id = i;
    p.url = fmt::format("https://t.me/{}/{}", canal, i);
    // Post 5 reads "Televisor 45 polegadas 4K" at "R$ 2.005,00". Sizes repeat every 30 posts, but
    // the price differs each time. Keep `quantos` below 1000: the width of three is only a
    // minimum, and a fourth digit would break the price format.
    p.texto = fmt::format("Televisor {} polegadas 4K\nPor R$ 2.{:03},00 no Pix", 40 + i % 30, i);
    // The channel name is part of the link, so posts with the same number in two channels still
    // differ.
    p.links = {fmt::format("https://www.amazon.com.br/dp/B0{}{:04}", canal, i)};
    // One minute old lies inside the default 30-minute window, so a channel never read before
    // takes these posts as new.
    p.quando = agora - std::chrono::minutes(1);
    posts.push_back(std::move(p));
  }
  return posts;
}

std::string pagina_telegram(std::string_view canal, const std::vector<PostFalso>& posts) {
  std::string html = "<!DOCTYPE html><html><body><section class=\"tgme_channel_history\">";
  for (const PostFalso& p : posts) {
    html += fmt::format(
        "<div class=\"tgme_widget_message_wrap\"><div class=\"tgme_widget_message "
        "js-widget_message\" data-post=\"{}/{}\"><div class=\"tgme_widget_message_text "
        "js-message_text\" dir=\"auto\">{}",
        canal, p.id, escapar_html(p.texto));
    for (const std::string& link : p.links) {
      html += fmt::format(" <a href=\"{}\" target=\"_blank\">{}</a>", escapar_html(link),
                          escapar_html(link));
    }
    html += "</div><div class=\"tgme_widget_message_footer\">";
    // A post without a time gets no date link at all, which lets a test show a post of unknown
    // age.
    if (p.quando) {
      html += fmt::format(
          "<a class=\"tgme_widget_message_date\" href=\"https://t.me/{}/{}\">"
          "<time datetime=\"{}\" class=\"time\">12:00</time></a>",
          canal, p.id, texto_instante_completo(*p.quando));
    }
    html += "</div></div></div>";
  }
  html += "</section></body></html>";
  return html;
}

std::string pagina_pelando(const std::vector<OfertaFalsa>& ofertas) {
  std::string html = "<!DOCTYPE html><html><body><main>";
  for (const OfertaFalsa& o : ofertas) {
    // The id goes into the markup unescaped, unlike the texts, so it must hold no quotes or angle
    // brackets.
    html += fmt::format(
        "<div class=\"sc-1_deal-card_x2\"><h3 class=\"t\"><a data-deal-id=\"{}\" "
        "href=\"/d/{}\"{}>{}</a></h3>",
        o.id, o.id, o.inativa ? " data-inactive=\"true\"" : "", escapar_html(o.titulo));
    html += fmt::format("<span class=\"sc-2-deal-card-stamp-z\">{}</span>", escapar_html(o.preco));
    // A missing shop or time leaves its whole element out rather than writing an empty one.
    if (o.loja) {
      html +=
          fmt::format("<div class=\"sc-3-deal-card-store-q\"><a href=\"/cupons/x\">{}</a></div>",
                      escapar_html(*o.loja));
    }
    if (o.tempo) {
      html += fmt::format("<span class=\"sc-4_timestamp_k\">{}</span>", escapar_html(*o.tempo));
    }
    html += "</div>";
  }
  html += "</main></body></html>";
  return html;
}

}  // namespace zelvo::testes
