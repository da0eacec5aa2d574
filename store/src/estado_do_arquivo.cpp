/*
 * Gives connections to the same file one shared state, through a process-wide map from device and
 * inode to weak pointers.
 */
#include "estado_do_arquivo.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace zelvo::interno {

std::shared_ptr<EstadoDoArquivo> estado_do_arquivo(const Banco::Identidade& identidade) {
  static std::mutex m;
  // Never destroyed: a connection may still be dropped while the process ends.
  static auto* estados =
      new std::map<std::pair<std::uint64_t, std::uint64_t>, std::weak_ptr<EstadoDoArquivo>>();
  // Held through both lookup and creation, so two threads opening one file cannot end up with
  // separate states.
  std::lock_guard trava(m);
  // Clears the entries of closed files, which would otherwise pile up.
  std::erase_if(*estados, [](const auto& par) { return par.second.expired(); });
  auto& fraco = (*estados)[{identidade.dispositivo, identidade.inode}];
  std::shared_ptr<EstadoDoArquivo> estado = fraco.lock();
  if (!estado) {
    estado = std::make_shared<EstadoDoArquivo>();
    fraco = estado;
  }
  return estado;
}

}  // namespace zelvo::interno
