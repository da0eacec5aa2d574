#include "zelvo/fontes/falha_conexao.hpp"

#include <curl/curl.h>

#include "zelvo/fontes/interno.hpp"

namespace zelvo {

bool sem_conexao(const ErroFonte& erro) {
  if (erro.tipo != ErroFonte::Tipo::Rede) return false;
  // The fetch words these failures the same whatever the library's detail, so its own wording
  // tells them apart.
  for (const CURLcode codigo : {CURLE_OPERATION_TIMEDOUT, CURLE_COULDNT_RESOLVE_HOST,
                                CURLE_COULDNT_RESOLVE_PROXY, CURLE_COULDNT_CONNECT}) {
    if (erro.erro == interno::descrever_falha(codigo, {})) return true;
  }
  return false;
}

}  // namespace zelvo
