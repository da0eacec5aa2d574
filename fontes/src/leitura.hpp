#pragma once
// What reading fetched pages may cost the process as a whole.

#include <cstddef>
#include <string_view>

#include "zelvo/fontes/html.hpp"

namespace zelvo::interno {

// The Telegram phase fetches every channel at once, and a parse costs many times its page (up to
// the document's budget, html.hpp). At most this many pages are parsed at the same time in the
// process, so a phase of any number of channels holds its fetched bodies plus at most this many
// parse budgets; the fetches themselves stay parallel.
inline constexpr std::ptrdiff_t VAGAS_DE_LEITURA = 3;  // 3 × 160 MiB

// Holds one of the VAGAS_DE_LEITURA slots while it lives; waits for one when all are taken.
class VagaDeLeitura {
 public:
  VagaDeLeitura();
  ~VagaDeLeitura();
  VagaDeLeitura(const VagaDeLeitura&) = delete;
  VagaDeLeitura& operator=(const VagaDeLeitura&) = delete;
};

// Posts nested in posts (and cards in cards) each take the text and the links of everything
// below them, so what a reader walks and keeps could grow with the square of the page. The texts
// and links it walks stay within the page's own size plus a margin; on a real page each is
// walked once.
inline constexpr std::size_t FOLGA_DE_SAIDA = 64u << 10;

class OrcamentoSaida {
 public:
  explicit OrcamentoSaida(std::string_view pagina) : resto_(pagina.size() + FOLGA_DE_SAIDA) {}
  // False once the reader went past the budget (and from then on).
  bool gastar(std::size_t n) {
    esgotado_ = esgotado_ || n > resto_;
    if (!esgotado_) resto_ -= n;
    return !esgotado_;
  }
  bool esgotado() const { return esgotado_; }
  static html::ErroDocumento erro() {
    return {"página pesada demais para ler: o conteúdo aninhado passa do tamanho da página"};
  }

 private:
  std::size_t resto_;
  bool esgotado_ = false;
};

}  // namespace zelvo::interno
