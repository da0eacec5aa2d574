// Stand-in for the command door until it lands: knows no command.
#include <fmt/format.h>

#include "zelvo/app/comandos.hpp"

namespace zelvo {

Respondedor::Respondedor(Funcao funcao) : funcao_(std::move(funcao)) {}
Respondedor::Respondedor(Respondedor&& o) noexcept : funcao_(std::exchange(o.funcao_, nullptr)) {}
Respondedor& Respondedor::operator=(Respondedor&& o) noexcept {
  funcao_ = std::exchange(o.funcao_, nullptr);
  return *this;
}
Respondedor::~Respondedor() {
  if (funcao_) responder(std::unexpected(std::string("sem resposta")));
}
void Respondedor::responder(ResultadoComando r) {
  if (auto f = std::exchange(funcao_, nullptr)) f(std::move(r));
}
bool Respondedor::respondido() const { return !funcao_; }

bool tratar_comando(ChamadaComando, std::shared_ptr<Aplicacao>, EstadosRegistrados, Respondedor) {
  return false;
}
std::string texto_comando_inexistente(std::string_view nome) {
  return fmt::format("Command {} not found", nome);
}

}  // namespace zelvo
