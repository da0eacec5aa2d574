#include "dano.hpp"

#include <fmt/format.h>

#include <map>
#include <utility>

namespace zelvo::interno {

void DanoDoArquivo::notar(const sql::Erro& erro) {
  std::lock_guard trava(m_);
  if (recusa_) return;
  recusa_ = sql::Erro{
      erro.codigo,
      fmt::format("{}; nada mais é gravado nele até o Zelvo ser aberto de novo", erro.mensagem),
      erro.arquivo};
}

std::optional<sql::Erro> DanoDoArquivo::recusa() const {
  std::lock_guard trava(m_);
  return recusa_;
}

std::shared_ptr<DanoDoArquivo> dano_do_arquivo(const Banco::Identidade& identidade) {
  static std::mutex m;
  static auto* danos =
      new std::map<std::pair<std::uint64_t, std::uint64_t>, std::weak_ptr<DanoDoArquivo>>();
  std::lock_guard trava(m);
  std::erase_if(*danos, [](const auto& par) { return par.second.expired(); });
  auto& fraco = (*danos)[{identidade.dispositivo, identidade.inode}];
  std::shared_ptr<DanoDoArquivo> dano = fraco.lock();
  if (!dano) {
    dano = std::make_shared<DanoDoArquivo>();
    fraco = dano;
  }
  return dano;
}

}  // namespace zelvo::interno
