/*
 * Prints a fatal message to stderr and aborts the process; text is written by length because a
 * string_view need not end in a zero byte.
 */
#include "zelvo/core/verificar.hpp"

#include <cstdio>
#include <cstdlib>

namespace zelvo {

void falha_fatal(std::string_view mensagem) noexcept {
  std::fwrite(mensagem.data(), 1, mensagem.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

void falha_fatal(std::string_view mensagem, std::string_view detalhe) noexcept {
  std::fwrite(mensagem.data(), 1, mensagem.size(), stderr);
  std::fputs(": ", stderr);
  std::fwrite(detalhe.data(), 1, detalhe.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace zelvo
