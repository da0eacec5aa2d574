#pragma once
// The analysis's steps on a post's text once it has been repaired. The public entry points
// (analisar, extrair_preco, extrair_cupom, limpar_linha) take text from outside and check or
// repair it; analisar repairs a post once and hands the result to these, which take valid UTF-8
// only and do not look at it again.

#include <string>
#include <string_view>

#include "zelvo/core/cupom.hpp"
#include "zelvo/core/preco.hpp"

namespace zelvo::interno {

PrecoExtraido extrair_preco_de_valido(std::string_view texto);
CupomInfo extrair_cupom_de_valido(std::string_view texto);
std::string limpar_linha_de_valida(std::string_view linha);

}  // namespace zelvo::interno
