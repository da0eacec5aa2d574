#pragma once
// "re:" terms that make a search work hard, each on the folded text of a post that shows it at its
// worst. Shared by the regex test, which holds their answers to a search without limits, and by
// the regex benchmark, which prints what each one costs.

#include <string>
#include <string_view>
#include <vector>

#include "corpus_posts.hpp"
#include "zelvo/core/texto.hpp"

namespace zelvo::hostis {

inline std::string vezes(std::string_view s, std::size_t n) {
  std::string saida;
  while (saida.size() < n) saida += s;
  return saida;
}

// The 98-byte post on which "(\w+ ?){1,30}usado" needs 4,156 ints of the automaton's workspace.
inline const std::string POST_USADO =
    "Aproveite: produto com desconto de ate metade do preco por tempo limitado\n"
    "iPhone 13 usado R$ 1.999";

// Deal posts of the corpus, one after another, folded, up to `caracteres` characters.
inline std::string posts_dobrados(std::size_t caracteres) {
  std::string saida;
  std::size_t n = 0;
  for (const corpus::Post& p : corpus::ler_posts(ZELVO_FIXTURES "/posts_corpus.txt")) {
    const std::string d = dobrar(p.texto) + "\n";
    std::size_t k = 0;
    for (char c : d) k += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (n + k > caracteres) break;
    saida += d;
    n += k;
  }
  return saida;
}

struct Caso {
  std::string padrao, texto;
};

inline std::vector<Caso> casos() {
  const std::string telegram = posts_dobrados(4'096);  // Telegram's longest post
  return {
      // A workspace of 1,000 ints once overflowed here and the term found nothing.
      {"(?i)(a+)+b", std::string(80, 'a') + "xaab"},
      {"(?i)(a+)+b", std::string(190, 'a') + "xaab"},
      // Paths along a run, the most a post's room holds (the cube of the room).
      {"(?i)(a+)+b", std::string(450, 'a') + "xaab"},
      {"(?i)(a+)+$", std::string(40, 'a') + "!"},
      {"(?i)(a|aa)+c", std::string(2'000, 'a') + "b"},
      {"(?i)(x+x+)+y", vezes("xxxxxxxxxxxxxxxxxxxx-", 65'536)},
      // A repeat of up to 30 words, which the workspace once could not hold on a short post.
      {"(?i)(\\w+ ?){1,30}usado", dobrar(POST_USADO)},
      {"(?i)(\\w+ ?){1,30}usado", telegram},
      {"(?i)(\\w+ ?){1,30}usado", telegram + "iphone 13 usado"},
      // Over whole 64 KiB posts, with and without the product at the end.
      {"(?i)(oferta|imperdivel|\\w+|\\s)+256gb", vezes("oferta imperdivel ", 65'536) + "256gb"},
      {"(?i)(oferta|imperdivel|\\w+|\\s)+256gb", vezes("oferta imperdivel ", 65'536) + "b"},
      {"(?i)(oferta|imperdivel|\\w+|\\s)+256gb", vezes("oferta 256g ", 65'536) + "b"},
      {"(?i)(\\w+\\s*)+256gb", vezes("oferta imperdivel ", 65'536) + "256gb"},
      {"(?i)(\\w+\\s*)+256gb", vezes("a ", 65'536) + "256 gb"},
      {"(?i)(a+)+b", vezes(std::string(60, 'a') + "x", 65'536) + "b"},
  };
}

}  // namespace zelvo::hostis
