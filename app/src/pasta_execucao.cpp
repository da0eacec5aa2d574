#include "zelvo/app/pasta_execucao.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "zelvo/app/manifesto.hpp"
#include "zelvo/core/pasta_execucao_usuario.hpp"
#include "zelvo/core/tentar.hpp"

namespace zelvo {

std::expected<void, std::string> criar_pastas_0700(const std::filesystem::path& pasta) {
  std::filesystem::path atual;
  for (const auto& parte : pasta) {
    atual /= parte;
    if (::mkdir(atual.c_str(), 0700) != 0 && errno != EEXIST) {
      return std::unexpected(fmt::format("não foi possível criar a pasta {}: {}", atual.string(),
                                         std::strerror(errno)));
    }
  }
  return {};
}

std::expected<void, std::string> criar_pasta_privada(const std::filesystem::path& pasta) {
  if (auto r = criar_pastas_0700(pasta); !r) return r;
  // Under a shared folder another user could have made it first, or left a link in its place:
  // the folder opened is the one checked and closed.
  const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) {
      return std::unexpected(
          fmt::format("a pasta {} não é uma pasta deste usuário", pasta.string()));
    }
    return std::unexpected(
        fmt::format("não foi possível ler a pasta {}: {}", pasta.string(), std::strerror(errno)));
  }
  struct stat info {};
  std::expected<void, std::string> resultado;
  if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
    resultado =
        std::unexpected(fmt::format("a pasta {} não é uma pasta deste usuário", pasta.string()));
  } else if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    resultado = std::unexpected(fmt::format("não foi possível fechar a pasta {}: {}",
                                            pasta.string(), std::strerror(errno)));
  }
  ::close(fd);
  return resultado;
}

std::expected<void, std::string> gravar_inteiro(const std::filesystem::path& destino,
                                                std::string_view conteudo, std::string_view o_que) {
  auto temporario = destino;
  temporario += fmt::format(".{}.tmp", ::getpid());
  {
    std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
    f.write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
    f.close();
    if (!f) {
      std::error_code ignorado;
      std::filesystem::remove(temporario, ignorado);
      return std::unexpected(fmt::format("não foi possível gravar {} {}", o_que, destino.string()));
    }
  }
  std::error_code erro;
  std::filesystem::rename(temporario, destino, erro);
  if (erro) {
    std::error_code ignorado;
    std::filesystem::remove(temporario, ignorado);
    return std::unexpected(
        fmt::format("não foi possível gravar {} {}: {}", o_que, destino.string(), erro.message()));
  }
  return {};
}

std::expected<std::filesystem::path, std::string> pasta_privada_execucao(
    const LerAmbiente& ler_ambiente, const std::filesystem::path& temporaria) {
  const auto ler = [&](std::string_view nome) { return ler_ambiente(std::string(nome).c_str()); };
  std::filesystem::path pasta;
  if (auto base = pasta_execucao_usuario(ler)) {
    pasta = *base / ID_APLICACAO;
  } else {
    pasta = temporaria / fmt::format("{}-{}", ID_APLICACAO, ::geteuid());
  }
  ZELVO_TENTAR_VOID(criar_pasta_privada(pasta));
  return pasta;
}

std::expected<std::filesystem::path, std::string> pasta_privada_execucao() {
  return pasta_privada_execucao([](const char* nome) -> std::optional<std::string> {
    const char* valor = std::getenv(nome);
    if (valor == nullptr) return std::nullopt;
    return std::string(valor);
  });
}

}  // namespace zelvo
