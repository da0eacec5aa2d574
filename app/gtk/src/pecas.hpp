#pragma once
// The shared pieces that have not landed yet, behind the names the window code uses.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zelvo/app/imagem.hpp"

namespace zelvo::interno {

// One embedded file, decompressed, with its full content type (charset included).
struct Recurso {
  std::string bytes;
  std::string tipo;
  bool html = false;
};
std::optional<Recurso> recurso_embutido(std::string_view chave);

std::optional<ImagemRgba> icone_padrao();

void tocar_som(std::string_view nome);

std::expected<void, std::string> ativar_inicio_sistema(const std::filesystem::path& programa);
std::expected<void, std::string> desativar_inicio_sistema();
std::expected<bool, std::string> inicio_sistema_ativo();

}  // namespace zelvo::interno
