#pragma once
// The fixed description of the application: who it is, its two windows, where its pages are
// served from and what those pages may load. Every value is settled when the program is built.

#include <cstdint>
#include <string_view>

namespace zelvo {

// Reverse-domain identifier: the application's bus name, the name of its autostart entry and of
// its private runtime folder.
inline constexpr std::string_view ID_APLICACAO = "br.com.zelvo";

inline constexpr std::string_view NOME_PRODUTO = "Zelvo";
inline constexpr std::string_view VERSAO_APLICACAO = "0.1.0";
inline constexpr std::string_view NOME_PACOTE = "zelvo-app";
inline constexpr std::string_view DESCRICAO_PACOTE =
    "Monitor pessoal de promoções na bandeja do sistema";

// The embedded pages are served under this scheme and host; "'self'" in the policy is this origin.
inline constexpr std::string_view ESQUEMA_APP = "zelvo";
inline constexpr std::string_view ORIGEM_APP = "zelvo://app";

// The policy sent with every page. The calls to the back end travel as script messages, not as
// requests, so the only origin named for them is the pages' own.
inline constexpr std::string_view POLITICA_CONTEUDO =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src ipc: zelvo://app";

// The launch flag of the autostart entry: the main window stays hidden.
inline constexpr std::string_view ARG_MINIMIZADO = "--minimizado";

// One window as the shell builds it. Sizes are the client area in logical pixels; a minimum of
// 0 means none.
struct DefinicaoJanela {
  std::string_view rotulo;
  std::string_view pagina;  // key of the embedded file, without the leading "/"
  std::string_view titulo;
  std::int32_t largura;
  std::int32_t altura;
  std::int32_t largura_minima;
  std::int32_t altura_minima;
  bool centralizada;
  bool redimensionavel;
  bool decorada;
  bool sempre_no_topo;
  bool na_barra_de_tarefas;
  bool focada_ao_mostrar;
};

// Created hidden at start with its page already loaded; closing only hides it.
inline constexpr DefinicaoJanela JANELA_MAIN = {
    .rotulo = "main",
    .pagina = "index.html",
    .titulo = "Zelvo — monitor de promoções",
    .largura = 980,
    .altura = 700,
    .largura_minima = 720,
    .altura_minima = 480,
    .centralizada = true,
    .redimensionavel = true,
    .decorada = true,
    .sempre_no_topo = false,
    .na_barra_de_tarefas = true,
    .focada_ao_mostrar = true,
};

// The alert pop-up, created the first time there are alerts to show; its height follows its page.
inline constexpr DefinicaoJanela JANELA_ALERTA = {
    .rotulo = "alerta",
    .pagina = "alerta.html",
    .titulo = "Zelvo — alerta",
    .largura = 380,
    .altura = 140,
    .largura_minima = 0,
    .altura_minima = 0,
    .centralizada = false,
    .redimensionavel = false,
    .decorada = false,
    .sempre_no_topo = true,
    .na_barra_de_tarefas = false,
    .focada_ao_mostrar = false,
};

}  // namespace zelvo
