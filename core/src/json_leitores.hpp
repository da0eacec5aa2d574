#pragma once
// The two readers behind the public `Leitor`: one walks a JSON text, the other a parsed tree.
// Only the library builds them (through `ler_documento` and `ler_arvore`), so their state stays
// out of the public header.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zelvo/core/json.hpp"

namespace zelvo::json {

class LeitorTexto final : public Leitor {
 public:
  explicit LeitorTexto(std::string_view texto) : s_(texto) {}

  [[nodiscard]] Resultado<bool> booleano() override;
  [[nodiscard]] Resultado<std::int64_t> i64() override;
  [[nodiscard]] Resultado<std::int32_t> i32() override;
  [[nodiscard]] Resultado<std::uint64_t> u64() override;
  [[nodiscard]] Resultado<std::uint32_t> u32() override;
  [[nodiscard]] Resultado<std::uint16_t> u16() override;
  [[nodiscard]] Resultado<std::uint8_t> u8() override;
  [[nodiscard]] Resultado<double> f64() override;
  [[nodiscard]] Resultado<std::string> texto() override;
  [[nodiscard]] Resultado<Valor> valor() override;
  [[nodiscard]] Resultado<void> ignorar() override;
  [[nodiscard]] Resultado<bool> nulo() override;
  [[nodiscard]] Resultado<void> lista(
      const std::function<Resultado<void>(Leitor&)>& elemento) override;
  [[nodiscard]] Resultado<std::size_t> variante(std::span<const std::string_view> nomes) override;
  [[nodiscard]] Resultado<void> registro(
      const Registro& r,
      const std::function<Resultado<void>(std::size_t, Leitor&)>& campo) override;

  // After the document: only whitespace may follow ("trailing characters").
  [[nodiscard]] Resultado<void> fim();

 private:
  struct Numero;
  int pular_espacos();  // next byte after whitespace, -1 at the end
  Erro erro_aqui(std::string descricao) const;
  Erro erro_adiante(std::string descricao) const;
  Erro posicionar(Erro e) const;
  [[nodiscard]] Resultado<void> ident(std::string_view resto);
  [[nodiscard]] Resultado<Numero> numero(bool positivo);
  [[nodiscard]] Resultado<bool> fracao();
  [[nodiscard]] Resultado<bool> expoente();
  [[nodiscard]] Resultado<std::string> string_apos_aspas();
  [[nodiscard]] Resultado<void> pular_string();
  [[nodiscard]] Resultado<void> pular_inteiro();
  [[nodiscard]] Resultado<void> escape(std::string& saida);
  [[nodiscard]] Resultado<std::uint16_t> hex4();
  Erro tipo_invalido(std::string_view esperado);
  template <class T>
  [[nodiscard]] Resultado<T> inteiro(std::string_view nome);
  [[nodiscard]] Resultado<bool> proximo_elemento(bool& primeiro);
  [[nodiscard]] Resultado<std::optional<std::string>> proxima_chave(bool& primeiro);
  [[nodiscard]] Resultado<void> dois_pontos();
  [[nodiscard]] Resultado<void> fim_lista();
  [[nodiscard]] Resultado<void> fim_objeto();
  [[nodiscard]] Resultado<void> entrar();
  void sair() { ++profundidade_restante_; }
  [[nodiscard]] Resultado<std::size_t> nome_da_variante(std::span<const std::string_view> nomes);

  // Each open list or object costs one call frame of `valor` or of a record reader. 128 levels is
  // far beyond any document the system reads (monitor documents and the AI's answers nest a few
  // levels) and keeps a hostile text from running a thread out of stack. `ignorar` skips values
  // without recursing, so the limit applies only where a tree or a record is built.
  static constexpr int PROFUNDIDADE_MAXIMA = 128;

  std::string_view s_;
  std::size_t i_ = 0;
  int profundidade_restante_ = PROFUNDIDADE_MAXIMA;
};

class LeitorValor final : public Leitor {
 public:
  explicit LeitorValor(const Valor& v) : v_(&v) {}

  [[nodiscard]] Resultado<bool> booleano() override;
  [[nodiscard]] Resultado<std::int64_t> i64() override;
  [[nodiscard]] Resultado<std::int32_t> i32() override;
  [[nodiscard]] Resultado<std::uint64_t> u64() override;
  [[nodiscard]] Resultado<std::uint32_t> u32() override;
  [[nodiscard]] Resultado<std::uint16_t> u16() override;
  [[nodiscard]] Resultado<std::uint8_t> u8() override;
  [[nodiscard]] Resultado<double> f64() override;
  [[nodiscard]] Resultado<std::string> texto() override;
  [[nodiscard]] Resultado<Valor> valor() override;
  [[nodiscard]] Resultado<void> ignorar() override;
  [[nodiscard]] Resultado<bool> nulo() override;
  [[nodiscard]] Resultado<void> lista(
      const std::function<Resultado<void>(Leitor&)>& elemento) override;
  [[nodiscard]] Resultado<std::size_t> variante(std::span<const std::string_view> nomes) override;
  [[nodiscard]] Resultado<void> registro(
      const Registro& r,
      const std::function<Resultado<void>(std::size_t, Leitor&)>& campo) override;

 private:
  template <class T>
  [[nodiscard]] Resultado<T> inteiro(std::string_view nome);
  const Valor* v_;
};

}  // namespace zelvo::json
