#pragma once
// Telegram channels: checking a channel name as the user writes it, and reading a channel's
// public web preview page (https://t.me/s/NAME) into posts.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelvo/core/instante.hpp"
#include "zelvo/fontes/html.hpp"
#include "zelvo/fontes/http.hpp"

namespace zelvo {

inline constexpr std::string_view HOST_TELEGRAM_CURTO = "t.me";
inline constexpr std::string_view HOST_TELEGRAM_LONGO = "telegram.me";
inline constexpr std::string_view HOST_TELEGRAM_SITE = "telegram.org";

// Links to these hosts (and their subdomains) are not a post's external links.
inline constexpr std::array<std::string_view, 16> HOSTS_IGNORADOS = {
    HOST_TELEGRAM_CURTO,
    HOST_TELEGRAM_LONGO,
    HOST_TELEGRAM_SITE,
    "chat.whatsapp.com",
    "wa.me",
    "whatsapp.com",
    "instagram.com",
    "facebook.com",
    "fb.me",
    "youtube.com",
    "youtu.be",
    "tiktok.com",
    "twitter.com",
    "x.com",
    "linktr.ee",
    "discord.gg",
};

// The rejection of a channel entry; `entrada` is the whole input trimmed of white space.
struct CanalInvalido {
  std::string entrada;
  // "\"entrada\" não é um canal público do Telegram (use t.me/nome ou @nome)", quoting only the
  // start of a long entry
  std::string texto() const;
  bool operator==(const CanalInvalido&) const = default;
};

class NomeCanal;
[[nodiscard]] std::expected<NomeCanal, CanalInvalido> normalizar_canal(std::string_view entrada);

// A public channel's user name: 4 to 32 ASCII letters, digits or "_", first a letter, never
// "joinchat"; letters as the user wrote them. Built only by normalizar_canal.
class NomeCanal {
 public:
  const std::string& nome() const { return nome_; }
  // "@" + name
  std::string texto() const { return "@" + nome_; }
  bool operator==(const NomeCanal&) const = default;

 private:
  friend std::expected<NomeCanal, CanalInvalido> normalizar_canal(std::string_view entrada);
  explicit NomeCanal(std::string nome) : nome_(std::move(nome)) {}
  std::string nome_;
};

// Accepts "@nome", "nome", and links to the channel, its preview or one of its posts on t.me or
// telegram.me, with or without "https://" and "www.".
[[nodiscard]] std::expected<NomeCanal, CanalInvalido> normalizar_canal(std::string_view entrada);

// The non-empty pieces of a link path between "/", "?" and "#", left to right.
std::vector<std::string_view> segmentos_do_caminho(std::string_view caminho);

struct PostTelegram {
  std::string canal;               // channel part of "data-post", as written
  std::string url;                 // https://t.me/{canal}/{id}
  std::string texto;               // never empty; lines separated by "\n"
  std::vector<std::string> links;  // external links, first appearance order, no repeats
  std::int64_t id = 0;             // >= 1
  std::optional<Instante> quando;

  bool operator==(const PostTelegram&) const = default;
};

struct ErroTelegram {
  enum class Tipo { SemPrevia, Http, Rede };

  Tipo tipo = Tipo::SemPrevia;
  std::optional<ErroFonte> fonte;  // for Http and Rede: the fetch error, unchanged

  static ErroTelegram sem_previa() { return {}; }
  static ErroTelegram de_fonte(ErroFonte e);

  // The HTTP status of an Http error.
  std::optional<std::uint16_t> status() const;
  std::string texto() const;
  bool operator==(const ErroTelegram&) const = default;
};

// https://t.me/s/{nome}
std::string url_previa(const NomeCanal& canal);

// Every post of a preview page, sorted by number (stable). Fails only for a page that costs more
// than a page's budget to read (html.hpp).
[[nodiscard]] std::expected<std::vector<PostTelegram>, html::ErroDocumento> extrair_posts(
    std::string_view pagina);

// Fetches and reads one channel's preview; a page without any post is SemPrevia, one too costly
// to read a `Rede` failure with the reader's text.
[[nodiscard]] std::expected<std::vector<PostTelegram>, ErroTelegram> buscar_canal(
    const Agente& agente, const NomeCanal& canal);

}  // namespace zelvo
