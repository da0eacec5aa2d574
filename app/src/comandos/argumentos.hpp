#pragma once
// Reading a command's arguments from the page's payload: one member per argument key, looked up
// exactly, each value converted by its kind, with the framework's and the JSON reader's English
// texts on failure. The payload is parsed once, at the first argument that needs it.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zelvo/app/formulario.hpp"
#include "zelvo/core/json.hpp"

namespace zelvo::comandos {

class ArgumentosComando {
 public:
  // `texto` must outlive the reader. An empty text is no payload at all.
  ArgumentosComando(std::string_view comando, std::string_view texto, bool bruta)
      : comando_(comando), texto_(texto), bruta_(bruta) {}

  std::expected<bool, std::string> booleano(std::string_view chave);
  std::expected<std::int64_t, std::string> i64(std::string_view chave);
  std::expected<std::uint64_t, std::string> u64(std::string_view chave);
  std::expected<double, std::string> f64(std::string_view chave);
  std::expected<std::string, std::string> texto(std::string_view chave);
  // Null or a missing member give none.
  std::expected<std::optional<std::int64_t>, std::string> i64_ou_nulo(std::string_view chave);
  std::expected<std::optional<std::uint64_t>, std::string> u64_ou_nulo(std::string_view chave);
  std::expected<MonitorForm, std::string> formulario(std::string_view chave);

 private:
  // The member's value; none when absent. Fails for a raw payload or one that does not parse.
  std::expected<const json::Valor*, std::string> membro(std::string_view chave);
  template <class T>
  std::expected<T, std::string> obrigatorio(std::string_view chave,
                                            json::Resultado<T> (*ler)(const json::Valor&));
  template <class T>
  std::expected<std::optional<T>, std::string> opcional(
      std::string_view chave, json::Resultado<T> (*ler)(const json::Valor&));
  std::string invalido(std::string_view chave, std::string_view causa) const;

  std::string_view comando_;
  std::string_view texto_;
  bool bruta_;
  std::optional<json::Resultado<json::Valor>> documento_;
};

}  // namespace zelvo::comandos
