#include "comandos/argumentos.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "zelvo/core/citacao.hpp"
#include "zelvo/core/tentar.hpp"

namespace zelvo::comandos {

namespace {

// The arguments document keeps one value per key, its members in the byte order of the keys
// (the form reader reports the first failing member in that order); of a repeated key the last
// value stays.
void ordenar_membros(json::Valor& v) {
  if (json::Valor::Lista* l = v.como_lista()) {
    for (json::Valor& e : *l) ordenar_membros(e);
    return;
  }
  json::Valor::Objeto* o = v.como_objeto();
  if (!o) return;
  for (json::Membro& m : *o) ordenar_membros(m.valor);
  std::stable_sort(o->begin(), o->end(),
                   [](const json::Membro& a, const json::Membro& b) { return a.chave < b.chave; });
  json::Valor::Objeto unicos;
  unicos.reserve(o->size());
  for (json::Membro& m : *o) {
    if (!unicos.empty() && unicos.back().chave == m.chave) {
      unicos.back().valor = std::move(m.valor);
    } else {
      unicos.push_back(std::move(m));
    }
  }
  *o = std::move(unicos);
}

// A text of `v`, a string or an object's key, too long to quote whole.
bool tem_texto_longo(const json::Valor& v) {
  if (const std::string* t = v.como_texto()) return longo_para_citar(*t);
  if (const json::Valor::Lista* l = v.como_lista()) return std::ranges::any_of(*l, tem_texto_longo);
  if (const json::Valor::Objeto* o = v.como_objeto()) {
    return std::ranges::any_of(*o, [](const json::Membro& m) {
      return longo_para_citar(m.chave) || tem_texto_longo(m.valor);
    });
  }
  return false;
}

// `v` with every text too long to quote cut as a message quotes it.
json::Valor com_textos_curtos(const json::Valor& v) {
  if (const std::string* t = v.como_texto()) return json::Valor(inicio_para_citar(*t));
  if (const json::Valor::Lista* l = v.como_lista()) {
    json::Valor::Lista copia;
    copia.reserve(l->size());
    for (const json::Valor& e : *l) copia.push_back(com_textos_curtos(e));
    return json::Valor(std::move(copia));
  }
  if (const json::Valor::Objeto* o = v.como_objeto()) {
    json::Valor::Objeto copia;
    copia.reserve(o->size());
    for (const json::Membro& m : *o) {
      copia.push_back(json::Membro{inicio_para_citar(m.chave), com_textos_curtos(m.valor)});
    }
    return json::Valor(std::move(copia));
  }
  return v;
}

// A reader that fails quotes the value it met, which may be as large as the whole call. It fails
// on the copy with short texts exactly where and as it fails on the value itself: every name,
// key and field it accepts is far shorter than the cut, and a cut text, ending in "…", is none of
// them. So such a value is read on the copy first, and only a copy that reads sends the reader
// to the value itself.
template <class T>
json::Resultado<T> ler_citando_pouco(const json::Valor& v,
                                     json::Resultado<T> (*ler)(const json::Valor&)) {
  if (!tem_texto_longo(v)) return ler(v);
  if (auto curto = ler(com_textos_curtos(v)); !curto) return curto;
  return ler(v);
}

json::Resultado<bool> ler_booleano(const json::Valor& v) {
  return json::ler_valor(v, [](json::Leitor& l) { return l.booleano(); });
}
json::Resultado<std::int64_t> ler_i64(const json::Valor& v) {
  return json::ler_valor(v, [](json::Leitor& l) { return l.i64(); });
}
json::Resultado<std::uint64_t> ler_u64(const json::Valor& v) {
  return json::ler_valor(v, [](json::Leitor& l) { return l.u64(); });
}
json::Resultado<double> ler_f64(const json::Valor& v) {
  return json::ler_valor(v, [](json::Leitor& l) { return l.f64(); });
}
json::Resultado<std::string> ler_texto(const json::Valor& v) {
  return json::ler_valor(v, [](json::Leitor& l) { return l.texto(); });
}

}  // namespace

std::string ArgumentosComando::invalido(std::string_view chave, std::string_view causa) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", chave, comando_, causa);
}

std::expected<const json::Valor*, std::string> ArgumentosComando::membro(std::string_view chave) {
  if (bruta_) {
    return std::unexpected(invalido(
        chave, fmt::format("command {} expected a value for key {} but the IPC call used a bytes "
                           "payload",
                           comando_, chave)));
  }
  if (!documento_) {
    if (texto_.find_first_not_of(" \t\r\n") == std::string_view::npos) {
      documento_.emplace(json::Valor{});
    } else {
      documento_.emplace(json::analisar(texto_));
      if (*documento_) ordenar_membros(**documento_);
    }
  }
  if (!*documento_) return std::unexpected(invalido(chave, documento_->error().mensagem()));
  return (**documento_).membro(chave);
}

template <class T>
std::expected<T, std::string> ArgumentosComando::obrigatorio(
    std::string_view chave, json::Resultado<T> (*ler)(const json::Valor&)) {
  ZELVO_TENTAR(const json::Valor* m, membro(chave));
  if (m == nullptr) {
    return std::unexpected(
        invalido(chave, fmt::format("command {} missing required key {}", comando_, chave)));
  }
  auto v = ler_citando_pouco(*m, ler);
  if (!v) return std::unexpected(invalido(chave, v.error().mensagem()));
  return std::move(*v);
}

template <class T>
std::expected<std::optional<T>, std::string> ArgumentosComando::opcional(
    std::string_view chave, json::Resultado<T> (*ler)(const json::Valor&)) {
  ZELVO_TENTAR(const json::Valor* m, membro(chave));
  if (m == nullptr || m->nulo()) return std::optional<T>{};
  auto v = ler_citando_pouco(*m, ler);
  if (!v) return std::unexpected(invalido(chave, v.error().mensagem()));
  return std::optional<T>{std::move(*v)};
}

std::expected<bool, std::string> ArgumentosComando::booleano(std::string_view chave) {
  return obrigatorio(chave, ler_booleano);
}
std::expected<std::int64_t, std::string> ArgumentosComando::i64(std::string_view chave) {
  return obrigatorio(chave, ler_i64);
}
std::expected<std::uint64_t, std::string> ArgumentosComando::u64(std::string_view chave) {
  return obrigatorio(chave, ler_u64);
}
std::expected<double, std::string> ArgumentosComando::f64(std::string_view chave) {
  return obrigatorio(chave, ler_f64);
}
std::expected<std::string, std::string> ArgumentosComando::texto(std::string_view chave) {
  return obrigatorio(chave, ler_texto);
}
std::expected<std::optional<std::int64_t>, std::string> ArgumentosComando::i64_ou_nulo(
    std::string_view chave) {
  return opcional(chave, ler_i64);
}
std::expected<std::optional<std::uint64_t>, std::string> ArgumentosComando::u64_ou_nulo(
    std::string_view chave) {
  return opcional(chave, ler_u64);
}
std::expected<MonitorForm, std::string> ArgumentosComando::formulario(std::string_view chave) {
  return obrigatorio(chave, ler_monitor_form);
}

}  // namespace zelvo::comandos
