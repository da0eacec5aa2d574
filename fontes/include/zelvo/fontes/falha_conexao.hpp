#pragma once
// Which fetch failures say that the site cannot be reached at all, rather than that one page
// could not be had.

#include "zelvo/fontes/http.hpp"

namespace zelvo {

// True for no answer before the time-out, a host not found and a refused connection: a next
// request to the same site would most likely wait or fail the same way.
bool sem_conexao(const ErroFonte& erro);

}  // namespace zelvo
