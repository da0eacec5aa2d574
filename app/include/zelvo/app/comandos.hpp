#pragma once
// The command door between the two pages and the back end: one handler for the 33 named
// commands. The shell hands every page call to `tratar_comando` on its main thread and carries
// the answer back to the calling page.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "zelvo/app/aplicacao.hpp"
#include "zelvo/app/estado.hpp"
#include "zelvo/app/popup.hpp"

namespace zelvo {

// A command's outcome: its reply as compact JSON text, or the one error text the page shows.
using ResultadoComando = std::expected<std::string, std::string>;

// The one-shot answer of a page call. It answers exactly once: a second answer is ignored, and
// one destroyed unanswered answers with an error of its own, so no page promise is left hanging.
// Movable, not copyable; it may be answered from any thread.
class Respondedor {
 public:
  using Funcao = std::function<void(ResultadoComando)>;

  explicit Respondedor(Funcao funcao);
  Respondedor(Respondedor&&) noexcept;
  Respondedor& operator=(Respondedor&&) noexcept;
  Respondedor(const Respondedor&) = delete;
  Respondedor& operator=(const Respondedor&) = delete;
  ~Respondedor();

  void responder(ResultadoComando resultado);
  bool respondido() const;

 private:
  Funcao funcao_;
};

// One page call as the shell hands it over.
struct ChamadaComando {
  std::string nome;
  std::string argumentos;  // the JSON text the page passed
  bool bruta = false;      // raw bytes instead of JSON (no page of ours sends them)
};

// The two states the shell registers at set-up; either may still be missing (null) before set-up
// has finished.
struct EstadosRegistrados {
  Estado* estado = nullptr;
  FilaPopup* fila = nullptr;
};

// True for the 33 command names: the responder is taken and the call answered, now or from a task.
// False for every other name: nothing was read or answered and the responder is left with the
// caller, untouched, so that the shell answers the call itself with `texto_comando_inexistente`.
bool tratar_comando(ChamadaComando chamada, std::shared_ptr<Aplicacao> aplicacao,
                    EstadosRegistrados estados, Respondedor&& respondedor);

// "Command {} not found", the name in place of {}.
std::string texto_comando_inexistente(std::string_view nome);

// Reads the arguments of the command `nome` from `argumentos` exactly as `tratar_comando` would,
// without looking at any state or running the body: the rejection text of the first argument that
// fails, or nothing when they all read. A name that is no command gives
// `texto_comando_inexistente`. Meant for fuzzing the argument readers.
[[nodiscard]] std::expected<void, std::string> ler_argumentos_comando(std::string_view nome,
                                                                      std::string_view argumentos,
                                                                      bool bruta = false);

}  // namespace zelvo
