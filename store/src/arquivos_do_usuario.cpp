#include "arquivos_do_usuario.hpp"

#include <fmt/format.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "causa.hpp"

namespace zelvo::sql {

namespace {

std::string nome_do_usuario(uid_t uid) {
  passwd entrada{};
  passwd* achada = nullptr;
  std::vector<char> espaco(16384);
  if (::getpwuid_r(uid, &entrada, espaco.data(), espaco.size(), &achada) == 0 &&
      achada != nullptr && achada->pw_name != nullptr) {
    return achada->pw_name;
  }
  return fmt::format("uid {}", uid);
}

}  // namespace

std::optional<Erro> recusa_dos_arquivos(const std::filesystem::path& arquivo) {
  const std::string banco = arquivo.string();
  for (const std::string& nome : {banco, banco + "-wal", banco + "-shm"}) {
    // A file missing here is made by this user; anything but a file fails the open itself.
    struct stat dados {};
    if (::stat(nome.c_str(), &dados) != 0 || !S_ISREG(dados.st_mode)) continue;
    const std::string diario = nome == banco ? std::string() : nome;
    if (dados.st_uid != ::geteuid()) {
      return Erro{SQLITE_PERM,
                  causa_arquivo_de_outro_usuario(diario, nome_do_usuario(dados.st_uid))};
    }
    if ((dados.st_mode & 077) == 0) continue;
    // No one writes a read-only file system. Elsewhere the mode may not change (a FAT disk mounted
    // open to all): the file stays as open as it was.
    if (::chmod(nome.c_str(), dados.st_mode & 0700) != 0 && errno == EROFS) continue;
    if (::stat(nome.c_str(), &dados) == 0 && (dados.st_mode & 022) != 0) {
      return Erro{SQLITE_PERM, causa_arquivo_aberto_aos_outros(diario, dados.st_mode & 0777)};
    }
  }
  return std::nullopt;
}

}  // namespace zelvo::sql
