#pragma once
// The one rule for the folders and files the program makes for itself: a folder of this user's
// alone, held open, and every file made inside it on its descriptor, so that a link or another
// account's file left in place of a name is never followed, opened or written.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zelvo/core/descritor.hpp"

namespace zelvo {

class PastaPrivada {
 public:
  // `pasta`, made 0700 when missing (with the folders it lacks above it, each 0700), or an existing
  // one of this user's narrowed to 0700 when others could at most read it. Refused: a link in its
  // place, not a folder, another user's folder, or one that others could write (what they may
  // have left in it is not to be trusted). `nome` names it in the errors ("a pasta", "a pasta de
  // trabalho").
  [[nodiscard]] static std::expected<PastaPrivada, std::string> abrir(
      const std::filesystem::path& pasta, std::string_view nome = "a pasta");

  // The folder `nome` (one name) inside this one, made or narrowed by the same rule.
  [[nodiscard]] std::expected<PastaPrivada, std::string> subpasta(std::string_view nome) const;

  const std::filesystem::path& caminho() const { return caminho_; }
  int descritor() const { return fd_.get(); }

  // `conteudo` as the file `arquivo` (one name) of this folder, replaced whole: written to a new
  // file of its own name, created exclusively without following a link and checked on its
  // descriptor, then renamed over `arquivo` inside the folder. Whatever stood at `arquivo` (a link
  // included) is replaced, never written through. `o_que` names the file in the error ("o ícone").
  [[nodiscard]] std::expected<void, std::string> gravar(std::string_view arquivo,
                                                        std::string_view conteudo,
                                                        std::string_view o_que) const;

  // `arquivo` (one name) opened for reading and writing, made 0600 when missing, never through a
  // link; a regular file of this user's, or the reason it is refused. `o_que` names it ("a trava").
  [[nodiscard]] std::expected<Descritor, std::string> abrir_arquivo(std::string_view arquivo,
                                                                    std::string_view o_que) const;

 private:
  PastaPrivada(Descritor fd, std::filesystem::path caminho)
      : fd_(std::move(fd)), caminho_(std::move(caminho)) {}

  Descritor fd_;
  std::filesystem::path caminho_;
};

// The folders of `pasta` that are missing, each made 0700; those that exist are left as they are
// (a file of the user's choosing may lie in a folder of the user's choosing).
[[nodiscard]] std::expected<void, std::string> criar_pastas_que_faltam(
    const std::filesystem::path& pasta);

// Why `pasta` is not this user's alone as the desktop's rule for a runtime folder asks (owned by
// the user, mode 0700), checked on the folder opened without following a link; none when it is.
std::optional<std::string> pasta_nao_exclusiva(const std::filesystem::path& pasta);

}  // namespace zelvo
