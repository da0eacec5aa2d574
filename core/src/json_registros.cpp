// Records and variants: a struct read through its table of fields, in object or array form, and a
// unit variant read by name, from text and from a parsed value alike.

#include <fmt/format.h>

#include <span>
#include <vector>

#include "json_interno.hpp"
#include "json_leitores.hpp"
#include "zelvo/core/json.hpp"

namespace zelvo::json {

using namespace interno;

namespace {

// Three names a, b and c give "one of `a`, `b`, `c`". An empty list is handled beforehand by
// variante_desconhecida.
std::string um_de(std::span<const std::string_view> nomes) {
  std::string s;
  if (nomes.size() == 1) return fmt::format("`{}`", nomes[0]);
  if (nomes.size() == 2) return fmt::format("`{}` or `{}`", nomes[0], nomes[1]);
  s = "one of ";
  for (std::size_t k = 0; k < nomes.size(); ++k) {
    if (k > 0) s += ", ";
    s += fmt::format("`{}`", nomes[k]);
  }
  return s;
}

std::string variante_desconhecida(std::string_view lida, std::span<const std::string_view> nomes) {
  if (nomes.empty()) return fmt::format("unknown variant `{}`, there are no variants", lida);
  return fmt::format("unknown variant `{}`, expected {}", lida, um_de(nomes));
}

// Returns the number of fields when the key is unknown, so callers must compare the result with
// that size before using it as an index.
std::size_t indice_do_campo(const Registro& r, std::string_view chave) {
  for (std::size_t k = 0; k < r.campos.size(); ++k) {
    if (r.campos[k].nome == chave) return k;
  }
  return r.campos.size();
}

// An empty result means that nothing is missing. Only obrigatorio fields count, and the one named
// is the first in table order, whatever the order of the keys in the document.
std::string falta_campo(const Registro& r, const std::vector<bool>& visto) {
  for (std::size_t k = 0; k < r.campos.size(); ++k) {
    if (!visto[k] && r.campos[k].presenca == Presenca::obrigatorio) {
      return fmt::format("missing field `{}`", r.campos[k].nome);
    }
  }
  return {};
}

std::string comprimento_invalido(const Registro& r, std::size_t lidos) {
  return fmt::format("invalid length {}, expected struct {} with {} elements", lidos, r.nome,
                     r.campos.size());
}

}  // namespace

// Shared by both forms of a variant: the bare string and the key of a one-key object.
// pular_espacos leaves the quote unread, so it is stepped over here before string_apos_aspas reads
// the rest.
Resultado<std::size_t> LeitorTexto::nome_da_variante(std::span<const std::string_view> nomes) {
  const int c = pular_espacos();
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  if (c != '"') return std::unexpected(tipo_invalido("variant identifier"));
  ++i_;
  ZELVO_TENTAR(auto s, string_apos_aspas());
  for (std::size_t k = 0; k < nomes.size(); ++k) {
    if (nomes[k] == s) return k;
  }
  return std::unexpected(erro_aqui(variante_desconhecida(s, nomes)));
}

// Accepts "name" or {"name": null} and returns the position of the name in nomes. The object form
// counts as one nesting level while it is open.
Resultado<std::size_t> LeitorTexto::variante(std::span<const std::string_view> nomes) {
  const int c = pular_espacos();
  if (c == '"') return nome_da_variante(nomes);
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  if (c != '{') return std::unexpected(erro_adiante(std::string(ESPERA_VALOR)));
  // {"name": null}
  ZELVO_TENTAR_VOID(entrar());
  ++i_;
  ZELVO_TENTAR(auto k, nome_da_variante(nomes));
  ZELVO_TENTAR_VOID(dois_pontos());
  const int d = pular_espacos();
  if (d < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  // The first letter decides the type and is consumed here, so ident only has to match the
  // remaining "ull".
  if (d == 'n') {
    ++i_;
    ZELVO_TENTAR_VOID(ident("ull"));
  } else {
    return std::unexpected(tipo_invalido("unit"));
  }
  sair();
  // Only the closing brace may follow the null, so an object with a second key fails here at the
  // comma.
  const int e = pular_espacos();
  if (e == '}') {
    ++i_;
    return k;
  }
  if (e < 0) return std::unexpected(erro_aqui(std::string(EOF_OBJETO)));
  return std::unexpected(erro_aqui(std::string(ESPERA_VALOR)));
}

// Two results are kept apart: r for the fields and f for the closing bracket. A fault in the
// fields does not return at once, because the end of the record is still tried first and the error
// is placed afterwards. When both fail, r is the one reported.
Resultado<void> LeitorTexto::registro(
    const Registro& reg, const std::function<Resultado<void>(std::size_t, Leitor&)>& campo) {
  const int c = pular_espacos();
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  const std::size_t n = reg.campos.size();
  Resultado<void> r;
  Resultado<void> f;
  if (c == '[') {
    ZELVO_TENTAR_VOID(entrar());
    ++i_;
    bool primeiro = true;
    // Walks the table rather than the input, so element k goes to field k. With three fields and
    // [1,2], the list has ended at k = 2: a com_padrao field is passed over, and another kind
    // gives "invalid length 2". Surplus elements are left for fim_lista.
    for (std::size_t k = 0; k < n; ++k) {
      auto tem = proximo_elemento(primeiro);
      if (!tem) {
        r = std::unexpected(std::move(tem.error()));
        break;
      }
      if (*tem) {
        r = campo(k, *this);
        if (!r) break;
      } else if (reg.campos[k].presenca != Presenca::com_padrao) {
        r = falha(comprimento_invalido(reg, k));
        break;
      }
    }
    // Reached by the breaks as well as by a full walk, so the level taken by entrar is given back
    // even when a field fails.
    sair();
    f = fim_lista();
  } else if (c == '{') {
    ZELVO_TENTAR_VOID(entrar());
    ++i_;
    std::vector<bool> visto(n, false);
    bool primeiro = true;
    while (true) {
      auto chave = proxima_chave(primeiro);
      if (!chave) {
        r = std::unexpected(std::move(chave.error()));
        break;
      }
      // An empty key marks the end of the object. Only now can a missing field be told from one
      // that comes later, since keys may stand in any order.
      if (!*chave) {
        if (auto falta = falta_campo(reg, visto); !falta.empty()) r = falha(std::move(falta));
        break;
      }
      const std::size_t k = indice_do_campo(reg, **chave);
      // Checked before the value is read, so a repeated field never reaches campo twice. Unknown
      // keys have no entry in visto and may repeat.
      if (k < n && visto[k]) {
        r = falha(fmt::format("duplicate field `{}`", **chave));
        break;
      }
      r = dois_pontos();
      if (!r) break;
      if (k < n) {
        visto[k] = true;
        r = campo(k, *this);
      } else {
        // The value of an unknown key must still be consumed, or the next search for a key would
        // start in the middle of it.
        r = ignorar();
      }
      if (!r) break;
    }
    sair();
    f = fim_objeto();
  } else {
    return std::unexpected(tipo_invalido(fmt::format("struct {}", reg.nome)));
  }
  // The record's own faults (missing, repeated, too short) are placed after its end.
  if (!r) return std::unexpected(posicionar(std::move(r.error())));
  if (!f) return f;
  return {};
}

// conteudo stays null for the bare string form and points to the member's value for the object
// form. The name is looked up before the content is checked, so an unknown name with a non-null
// value is reported as an unknown variant.
Resultado<std::size_t> LeitorValor::variante(std::span<const std::string_view> nomes) {
  const std::string* nome = v_->como_texto();
  const Valor* conteudo = nullptr;
  if (!nome) {
    const Valor::Objeto* o = v_->como_objeto();
    if (!o) return falha(tipo_invalido_msg(descrever(*v_), "string or map"));
    if (o->size() != 1) return falha("invalid value: map, expected map with a single key");
    nome = &(*o)[0].chave;
    conteudo = &(*o)[0].valor;
  }
  std::size_t k = 0;
  while (k < nomes.size() && nomes[k] != *nome) ++k;
  if (k == nomes.size()) return falha(variante_desconhecida(*nome, nomes));
  if (conteudo && !conteudo->nulo()) {
    return falha(tipo_invalido_msg(descrever(*conteudo), "unit"));
  }
  return k;
}

// Follows the same field rules as the text reader, but a failure returns at once, as there is no
// closing bracket to reach. Each field gets a reader of its own over the matching node.
Resultado<void> LeitorValor::registro(
    const Registro& reg, const std::function<Resultado<void>(std::size_t, Leitor&)>& campo) {
  const std::size_t n = reg.campos.size();
  if (const Valor::Lista* l = v_->como_lista()) {
    for (std::size_t k = 0; k < n; ++k) {
      if (k < l->size()) {
        LeitorValor sub((*l)[k]);
        ZELVO_TENTAR_VOID(campo(k, sub));
      } else if (reg.campos[k].presenca != Presenca::com_padrao) {
        return falha(comprimento_invalido(reg, k));
      }
    }
    // Tested after the fields are read, so campo has already run for the first n elements. Two
    // fields and a list of three give "invalid length 3".
    if (l->size() > n) {
      return falha(fmt::format("invalid length {}, expected fewer elements in array", l->size()));
    }
    return {};
  }
  const Valor::Objeto* o = v_->como_objeto();
  if (!o) return falha(tipo_invalido_msg(descrever(*v_), fmt::format("struct {}", reg.nome)));
  std::vector<bool> visto(n, false);
  for (const Membro& m : *o) {
    const std::size_t k = indice_do_campo(reg, m.chave);
    // Unknown members are passed over without a trace, so repeating one is no error.
    if (k == n) continue;
    if (visto[k]) return falha(fmt::format("duplicate field `{}`", m.chave));
    visto[k] = true;
    LeitorValor sub(m.valor);
    ZELVO_TENTAR_VOID(campo(k, sub));
  }
  if (auto falta = falta_campo(reg, visto); !falta.empty()) return falha(std::move(falta));
  return {};
}

}  // namespace zelvo::json
