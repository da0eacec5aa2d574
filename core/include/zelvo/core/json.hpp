#pragma once
// JSON of our own: a value type, a compact writer and a strict reader.
//
// The reader's fault descriptions are fixed texts ("missing field `nome`", "invalid type: null,
// expected a boolean", "trailing characters", ...) followed by " at line L column C" when the
// fault comes from text. Records are decoded through `Leitor`, an interface with two
// implementations: `LeitorTexto` reads straight from the text (positions known) and
// `LeitorValor` reads from an already parsed `Valor` (no position, the description alone). A
// record decoder is written once against `Leitor` and serves both.
//
// Map: the value (`Valor`, `Membro`), the writer (`escrever`, `Escritor`), records (`Presenca`,
// `Campo`, `Registro`), the reader interface (`Leitor`) and its two implementations, the
// helpers a decoder is written with (`ler_texto`, `ler_valor`, `opcional`, `vetor`, `guardar`),
// then records as tables (`CampoDe`, `tabela`, `guardar_em`, `ler_registro`).
//
// Positions: the line counts from 1; the column is the number of bytes read on that line
// (0 before the first byte), so an error met at a byte that was only peeked at counts it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zelvo/core/tentar.hpp"

namespace zelvo::json {

// ---------------------------------------------------------------------------------------------
// Errors

struct Erro {
  std::string descricao;
  std::size_t linha = 0;  // 0: no position (read from a `Valor`, or not yet placed)
  std::size_t coluna = 0;

  // "descricao at line L column C", or the description alone without a position.
  std::string mensagem() const;
  bool operator==(const Erro&) const = default;
};

template <class T>
using Resultado = std::expected<T, Erro>;

// An error without position; `LeitorTexto` places it where reading stopped.
inline std::unexpected<Erro> falha(std::string descricao) {
  return std::unexpected(Erro{std::move(descricao), 0, 0});
}

// ---------------------------------------------------------------------------------------------
// Values

class Valor;

struct Membro;

class Valor {
 public:
  using Lista = std::vector<Valor>;
  // Key order is kept, and so are repeated keys: a record decoder reports them as
  // "duplicate field"; `membro` finds the first.
  using Objeto = std::vector<Membro>;

  enum class Tipo { nulo, booleano, numero, texto, lista, objeto };

  // Declared here and defined below `Membro`: clang checks the members' construction where the
  // class ends, and `Membro` is incomplete there.
  Valor();
  Valor(const Valor&);
  Valor(Valor&&) noexcept;
  Valor& operator=(const Valor&);
  Valor& operator=(Valor&&) noexcept;
  ~Valor();
  Valor(std::nullptr_t);
  Valor(bool b);
  template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
      Valor(T n);
  Valor(double d);
  Valor(std::string s);
  Valor(std::string_view s);
  Valor(const char* s);
  Valor(Lista l);
  Valor(Objeto o);

  Tipo tipo() const;
  bool nulo() const { return std::holds_alternative<std::monostate>(v_); }

  std::optional<bool> como_booleano() const;
  // Integers are kept exactly: a non-negative one as u64, a negative one as i64; `como_i64` and
  // `como_u64` answer only when the number is an integer that fits.
  std::optional<std::int64_t> como_i64() const;
  std::optional<std::uint64_t> como_u64() const;
  // Any number, as a float.
  std::optional<double> como_f64() const;
  bool eh_inteiro() const;
  bool eh_real() const { return std::holds_alternative<double>(v_); }
  const std::string* como_texto() const;
  const Lista* como_lista() const;
  Lista* como_lista();
  const Objeto* como_objeto() const;
  Objeto* como_objeto();

  // First member with that key of an object; null pointer when absent or not an object.
  const Valor* membro(std::string_view chave) const;

  bool operator==(const Valor& outro) const;

 private:
  friend class LeitorValor;
  friend void escrever(std::string& saida, const Valor& v);
  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Lista,
               Objeto>
      v_;
};

struct Membro {
  std::string chave;
  Valor valor;
  bool operator==(const Membro&) const = default;
};

inline Valor::Valor() = default;
inline Valor::Valor(std::nullptr_t) {}
inline Valor::Valor(bool b) : v_(b) {}
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool> &&
         !std::is_same_v<T, char>) Valor::Valor(T n) {
  if constexpr (std::is_signed_v<T>) {
    if (n < 0) {
      v_ = static_cast<std::int64_t>(n);
    } else {
      v_ = static_cast<std::uint64_t>(n);
    }
  } else {
    v_ = static_cast<std::uint64_t>(n);
  }
}
inline Valor::Valor(double d) : v_(d) {}
inline Valor::Valor(std::string s) : v_(std::move(s)) {}
inline Valor::Valor(std::string_view s) : v_(std::string(s)) {}
inline Valor::Valor(const char* s) : v_(std::string(s)) {}
inline Valor::Valor(const Valor&) = default;
inline Valor::Valor(Valor&&) noexcept = default;
inline Valor& Valor::operator=(const Valor&) = default;
inline Valor& Valor::operator=(Valor&&) noexcept = default;
inline Valor::~Valor() = default;

// ---------------------------------------------------------------------------------------------
// Writing (compact, never fails; texts are valid UTF-8)

// The string with its quotes: `"` and `\` escaped, U+0008/09/0A/0C/0D as \b \t \n \f \r, the
// other controls below U+0020 as \u00xx (lower-case hex); everything else as its own bytes.
void escrever_string(std::string& saida, std::string_view texto);
void escrever_inteiro(std::string& saida, std::int64_t n);
void escrever_natural(std::string& saida, std::uint64_t n);
// Shortest digits that read back to the same double ("1.5", "1.0", "1e20", "0.001"); a
// non-finite number is written as null.
void escrever_real(std::string& saida, double d);
void escrever(std::string& saida, const Valor& v);
std::string escrever(const Valor& v);

// Builds a document piece by piece; commas and colons come by themselves.
//   Escritor e; e.objeto().chave("id").inteiro(3).chave("nome").texto("x").fim_objeto();
class Escritor {
 public:
  Escritor& objeto();
  Escritor& fim_objeto();
  Escritor& lista();
  Escritor& fim_lista();
  Escritor& chave(std::string_view chave);
  Escritor& texto(std::string_view texto);
  Escritor& inteiro(std::int64_t n);
  Escritor& natural(std::uint64_t n);
  Escritor& real(double d);
  Escritor& booleano(bool b);
  Escritor& nulo();
  Escritor& valor(const Valor& v);
  // A value already in JSON form, written as it is.
  Escritor& bruto(std::string_view json);
  // Null when empty, else what `escrever` writes for the content.
  template <class T, class F>
  Escritor& opcional(const std::optional<T>& v, F&& escrever) {
    if (v) {
      std::invoke(std::forward<F>(escrever), *this, *v);
    } else {
      nulo();
    }
    return *this;
  }

  const std::string& resultado() const& { return saida_; }
  std::string resultado() && { return std::move(saida_); }

 private:
  void antes_do_valor();
  std::string saida_;
  std::vector<bool> primeiro_;  // one flag per open container
  bool depois_da_chave_ = false;
};

// ---------------------------------------------------------------------------------------------
// Reading

// The form of a missing field of a record.
enum class Presenca {
  obrigatorio,  // missing in either form: the read fails
  opcional,     // optional value: missing in the object form reads as none; the array form
                // still needs the element
  com_padrao,   // missing in either form keeps the default the caller set beforehand
};

struct Campo {
  std::string_view nome;
  Presenca presenca = Presenca::obrigatorio;
};

// A record: its name as the messages show it ("MonitorCfg" -> "struct MonitorCfg") and its
// fields in order (the order of the array form and of the "missing field" check).
struct Registro {
  std::string_view nome;
  std::span<const Campo> campos;
};

// Reads one value of the expected form. Every method consumes exactly one value (or fails).
class Leitor {
 public:
  virtual ~Leitor() = default;

  [[nodiscard]] virtual Resultado<bool> booleano() = 0;
  [[nodiscard]] virtual Resultado<std::int64_t> i64() = 0;
  [[nodiscard]] virtual Resultado<std::int32_t> i32() = 0;
  [[nodiscard]] virtual Resultado<std::uint64_t> u64() = 0;
  [[nodiscard]] virtual Resultado<std::uint32_t> u32() = 0;
  [[nodiscard]] virtual Resultado<std::uint16_t> u16() = 0;
  [[nodiscard]] virtual Resultado<std::uint8_t> u8() = 0;
  // Any number (integer, fraction or exponent) as a float.
  [[nodiscard]] virtual Resultado<double> f64() = 0;
  [[nodiscard]] virtual Resultado<std::string> texto() = 0;
  // Any JSON value.
  [[nodiscard]] virtual Resultado<Valor> valor() = 0;
  // Skips one value, which must still be well formed.
  [[nodiscard]] virtual Resultado<void> ignorar() = 0;
  // True and the null consumed when the next value is null; false and nothing consumed
  // otherwise. The start of every optional value.
  [[nodiscard]] virtual Resultado<bool> nulo() = 0;
  // An array; `elemento` reads each element in order.
  [[nodiscard]] virtual Resultado<void> lista(
      const std::function<Resultado<void>(Leitor&)>& elemento) = 0;
  // An enumerated value: a string holding one of `nomes` (exact comparison), or an object of one
  // key, the name, whose value is null. Answers the index in `nomes`.
  [[nodiscard]] virtual Resultado<std::size_t> variante(
      std::span<const std::string_view> nomes) = 0;
  // A record, as an object (keys in any order, unknown keys skipped, repeated ones refused,
  // missing ones per `Presenca`) or as an array of its values in field order. `campo` gets the
  // field's index and must read its value.
  [[nodiscard]] virtual Resultado<void> registro(
      const Registro& r, const std::function<Resultado<void>(std::size_t, Leitor&)>& campo) = 0;
};

// The two readers behind `ler_texto` and `ler_valor`: `ler` is called once with the reader.
[[nodiscard]] Resultado<void> ler_documento(std::string_view texto,
                                            const std::function<Resultado<void>(Leitor&)>& ler);
[[nodiscard]] Resultado<void> ler_arvore(const Valor& v,
                                         const std::function<Resultado<void>(Leitor&)>& ler);

// Keeps what `ler` answered while the reader reports only whether it read.
template <class F, class R>
[[nodiscard]] R ler_com(F&& ler, const auto& leitor_de) {
  std::optional<R> r;
  const Resultado<void> lido = leitor_de([&](Leitor& l) -> Resultado<void> {
    r.emplace(std::invoke(ler, l));
    if (!*r) return std::unexpected(r->error());
    return {};
  });
  if (!lido) return std::unexpected(lido.error());
  return std::move(*r);
}

// Reads the whole text as one value through `ler` (a callable taking `Leitor&` and returning a
// `Resultado`): whitespace may surround it, anything else after it is "trailing characters".
template <class F>
[[nodiscard]] auto ler_texto(std::string_view texto, F&& ler) -> std::invoke_result_t<F, Leitor&> {
  using R = std::invoke_result_t<F, Leitor&>;
  return ler_com<F, R>(std::forward<F>(ler),
                       [&](const auto& f) { return ler_documento(texto, f); });
}

// Reads a parsed value through `ler`; its errors carry no position.
template <class F>
[[nodiscard]] auto ler_valor(const Valor& v, F&& ler) -> std::invoke_result_t<F, Leitor&> {
  using R = std::invoke_result_t<F, Leitor&>;
  return ler_com<F, R>(std::forward<F>(ler), [&](const auto& f) { return ler_arvore(v, f); });
}

// The whole text as one JSON value (nesting limited to 128 levels).
[[nodiscard]] Resultado<Valor> analisar(std::string_view texto);

// Helpers for the usual field forms.

// Null reads as none; anything else through `ler`.
template <class F>
[[nodiscard]] auto opcional(Leitor& l, F&& ler)
    -> Resultado<std::optional<typename std::invoke_result_t<F, Leitor&>::value_type>> {
  using T = typename std::invoke_result_t<F, Leitor&>::value_type;
  ZELVO_TENTAR(auto n, l.nulo());
  if (n) return std::optional<T>{};
  ZELVO_TENTAR(auto v, std::invoke(std::forward<F>(ler), l));
  return std::optional<T>{std::move(v)};
}

// An array whose elements are each read by `ler`.
template <class F>
[[nodiscard]] auto vetor(Leitor& l, F&& ler)
    -> Resultado<std::vector<typename std::invoke_result_t<F, Leitor&>::value_type>> {
  using T = typename std::invoke_result_t<F, Leitor&>::value_type;
  std::vector<T> saida;
  const auto elemento = [&](Leitor& e) -> Resultado<void> {
    ZELVO_TENTAR(auto v, std::invoke(ler, e));
    saida.push_back(std::move(v));
    return {};
  };
  ZELVO_TENTAR_VOID(l.lista(elemento));
  return saida;
}

// Stores the result of a read into `destino`, and only when it read.
template <class T, class U>
[[nodiscard]] Resultado<void> guardar(T& destino, Resultado<U>&& r) {
  ZELVO_TENTAR(destino, std::move(r));
  return {};
}

// The forms above as a field's reader, where a table needs one function:
//   opcional_de<&Leitor::texto>, vetor_de<ler_fonte>
template <auto Ler>
[[nodiscard]] auto opcional_de(Leitor& l) {
  return opcional(l, Ler);
}
template <auto Ler>
[[nodiscard]] auto vetor_de(Leitor& l) {
  return vetor(l, Ler);
}

// ---------------------------------------------------------------------------------------------
// Records as tables
//
// One table holds a record's fields in order, each with its name, its `Presenca` and how its
// value is read into which member, so that adding or moving a field changes one line:
//
//   constexpr CampoDe<Ponto> CAMPOS_PONTO[] = {
//       {"x", Presenca::obrigatorio, guardar_em<&Ponto::x, &Leitor::i64>},
//       {"tags", Presenca::com_padrao, guardar_em<&Ponto::tags, vetor_de<&Leitor::texto>>},
//   };
//   constexpr auto PONTO = tabela("Ponto", CAMPOS_PONTO);
//   Resultado<Ponto> ler_ponto(Leitor& l) { return ler_registro(l, PONTO); }
//
// `ler_registro` walks it through `Leitor::registro`: the forms taken, the order of the checks
// and the messages are that reader's.

// Reads one field's value into its member of `destino`.
template <class T>
using Leitura = Resultado<void> (*)(T& destino, Leitor& l);

// No defaults: -Wmissing-field-initializers then catches an entry that leaves one out.
template <class T>
struct CampoDe {
  std::string_view nome;
  Presenca presenca;
  Leitura<T> ler;
};

// The table as the reader takes it: names and forms as a `Registro`, the readings under the
// same indexes.
template <class T, std::size_t N>
struct Tabela {
  std::string_view nome;
  std::array<Campo, N> campos;
  std::array<Leitura<T>, N> leituras;

  constexpr Registro registro() const { return {nome, campos}; }
};

template <class T, std::size_t N>
constexpr Tabela<T, N> tabela(std::string_view nome, const CampoDe<T> (&campos)[N]) {
  Tabela<T, N> t{nome, {}, {}};
  for (std::size_t k = 0; k < N; ++k) {
    t.campos[k] = Campo{campos[k].nome, campos[k].presenca};
    t.leituras[k] = campos[k].ler;
  }
  return t;
}

namespace interno {
template <class M>
struct ClasseDoMembro;
template <class C, class V>
struct ClasseDoMembro<V C::*> {
  using Classe = C;
};
}  // namespace interno

// A field's reading: what `Ler` reads (a callable taking `Leitor&` and answering a `Resultado`,
// such as `&Leitor::texto` or `opcional_de<...>`), stored into the member `Membro`.
template <auto Membro, auto Ler>
[[nodiscard]] Resultado<void> guardar_em(
    typename interno::ClasseDoMembro<decltype(Membro)>::Classe& destino, Leitor& l) {
  return guardar(destino.*Membro, std::invoke(Ler, l));
}

// The record its table describes: a `T` as its default construction makes it (which is what a
// field `com_padrao` keeps when it is missing), each field that is there read into it. The first
// failure is the error.
template <class T, std::size_t N>
[[nodiscard]] Resultado<T> ler_registro(Leitor& l, const Tabela<T, N>& t) {
  T destino;
  ZELVO_TENTAR_VOID(l.registro(
      t.registro(), [&](std::size_t k, Leitor& v) { return t.leituras[k](destino, v); }));
  return destino;
}

// "string \"...\"" and the like: how a message names a value met.
std::string descrever(const Valor& v);

}  // namespace zelvo::json
