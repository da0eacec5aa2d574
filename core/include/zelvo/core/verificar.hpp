#pragma once
// Invariants: states that cannot arise in use (a fixed pattern that does not compile, a thread
// that cannot start, a call from the wrong thread). They end the program with a short fixed
// message on standard error; every failure that input can cause is an error value instead.

#include <string_view>

namespace zelvo {

// Writes `mensagem` and a line break to standard error and aborts.
[[noreturn]] void falha_fatal(std::string_view mensagem) noexcept;

// Same, with a detail after ": " (the pattern, the library's own text).
[[noreturn]] void falha_fatal(std::string_view mensagem, std::string_view detalhe) noexcept;

}  // namespace zelvo

// Aborts with `mensagem` unless `condicao` holds; kept in every build type.
#define ZELVO_VERIFICAR(condicao, mensagem) \
  do {                                      \
    if (!(condicao)) [[unlikely]]           \
      ::zelvo::falha_fatal(mensagem);       \
  } while (false)
