#pragma once

#include <string>
#include <string_view>

namespace zelvo::testes {

// The saved page `nome` under tests/fixtures/fontes/, byte for byte; empty when it is missing.
std::string ler_fixture(std::string_view nome);

}  // namespace zelvo::testes
