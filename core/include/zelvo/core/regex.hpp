#pragma once
// Regular expressions on PCRE2. Every pattern is compiled as UTF-8 with Unicode properties
// (UCP: \d, \s, \w and \b are Unicode-aware), "$" only at the very end of the text and LF as
// the only line break; JIT-compiled where the platform allows. A compiled `Regex` is immutable
// and cheap to copy (shared code); each search makes its own match data, so one pattern may be
// searched by many threads at once.
//
// Patterns typed by the user (`compilar_usuario`) run under limits: a pattern that backtracks
// catastrophically is searched again by an automaton that cannot, within a budget set by the
// text's size; a search past that budget says so (`Veredito::estourou`) instead of stalling
// whoever searches with it.
//
// Offsets are byte offsets into the searched text. A `Correspondencia` holds a view of that text:
// keep the text alive while using it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

// Byte range [inicio, fim) of a match or of a group.
struct Trecho {
  std::size_t inicio = 0;
  std::size_t fim = 0;
  std::size_t tamanho() const { return fim - inicio; }
  bool operator==(const Trecho&) const = default;
};

// What a search for "does the pattern match anywhere" found out. Only a user pattern can run past
// its budget (`estourou`), and then whether it matches is not known.
enum class Veredito : std::uint8_t { casa, nao_casa, estourou };

class Correspondencia {
 public:
  // The whole match (group 0).
  std::size_t inicio() const { return pos(0); }
  std::size_t fim() const { return pos(1); }
  Trecho trecho() const { return {inicio(), fim()}; }

  // Number of groups including group 0.
  std::size_t num_grupos() const { return n_; }
  // Whether group `g` took part in the match (false for an unset or a nonexistent group).
  bool definido(std::size_t g) const;
  // The byte range of group `g`, none when it is unset or does not exist.
  std::optional<Trecho> grupo(std::size_t g) const;
  // The text of group `g` (group 0 by default); empty when the group is unset.
  std::string_view texto(std::size_t g = 0) const;

 private:
  friend class Regex;
  static constexpr std::size_t INLINE = 10;
  std::size_t pos(std::size_t k) const { return extra_.empty() ? inline_[k] : extra_[k]; }

  std::string_view assunto_;
  std::size_t n_ = 0;
  std::array<std::size_t, 2 * INLINE> inline_{};
  std::vector<std::size_t> extra_;  // only for patterns with more than INLINE groups
};

class Regex {
 public:
  // Compiles a trusted pattern (fixed in the code). Error: the engine's message with the offset.
  [[nodiscard]] static std::expected<Regex, std::string> compilar(std::string_view padrao);
  // Compiles a pattern typed by the user; searches with it run under low limits.
  [[nodiscard]] static std::expected<Regex, std::string> compilar_usuario(std::string_view padrao);

  // Whether the pattern matches anywhere in `texto`, or that a user pattern's search ran past its
  // budget.
  Veredito veredito(std::string_view texto) const;
  // Whether the pattern is known to match anywhere in `texto` (an overrun is not a match).
  bool casa(std::string_view texto) const;
  // The leftmost match starting the search at byte `desde` (lookbehind may see before it).
  std::optional<Correspondencia> primeira(std::string_view texto, std::size_t desde = 0) const;
  // Every match, left to right, non-overlapping; after an empty match the search moves on by
  // one character, so a pattern that can match empty never loops.
  std::vector<Correspondencia> todas(std::string_view texto) const;
  // Visits the matches as `todas` finds them; the visitor returns false to stop.
  void percorrer(std::string_view texto,
                 const std::function<bool(const Correspondencia&)>& visitante) const;

  // Every match replaced by the literal `por` (no group references), text between copied.
  std::string substituir_todas(std::string_view texto, std::string_view por) const;
  // Every match replaced by what `escrever` appends to the output.
  std::string substituir_todas(
      std::string_view texto,
      const std::function<void(const Correspondencia&, std::string& saida)>& escrever) const;
  // In place: rewrites `texto` only when there is at least one match; returns whether it did.
  bool substituir_todas_em(std::string& texto, std::string_view por) const;
  bool substituir_todas_em(
      std::string& texto,
      const std::function<void(const Correspondencia&, std::string& saida)>& escrever) const;

  // The same pattern for text known to be valid UTF-8 (repaired where it came in): searches skip
  // PCRE2's check of the whole text, a fifth of the analysis time. On text that is not valid
  // UTF-8 the result is undefined; everything else keeps the check.
  Regex para_texto_valido() const;

  // Number of capturing groups (group 0 not counted).
  std::size_t num_capturas() const;
  const std::string& padrao() const;

 private:
  struct Dados;
  explicit Regex(std::shared_ptr<const Dados> d) : d_(std::move(d)) {}
  std::uint32_t opcoes_ = 0;  // added to every search
  [[nodiscard]] static std::expected<Regex, std::string> compilar_com(std::string_view padrao,
                                                                      bool usuario);
  std::shared_ptr<const Dados> d_;
};

// Builds a fixed pattern of the code: every "NUM" (upper case, left to right) is replaced by the
// money-number pattern (PADRAO_NUM in preco.hpp) before compiling. A fixed pattern that does not
// compile is a defect of the build: it aborts with "regex fixa válida". Meant for function-local
// statics, which C++ initialises exactly once even under concurrent first use:
//   static const Regex RE_X = regex_fixa(R"(...)");
Regex regex_fixa(std::string_view padrao);

// Whether PCRE2 reads `cp` as "\s" in our compile mode: Unicode separators (Z), horizontal space
// (\h: tab, U+180E among others) and vertical space (\v: LF to CR, U+0085, U+2028, U+2029).
bool espaco_de_regex(char32_t cp);

// Long runs of white space shortened before the fixed patterns read a post. A pattern with several
// "\s*" in a row tries every split of a run, and one that starts at each space of a run reads the
// rest of it each time; on a run of thousands of characters that is minutes, not milliseconds. The
// fixed patterns see white space only through its classes ("\s", "[ \t]", "\n" and the line ends,
// "[\s\S]{0,40}"), so a run longer than 2 * BRANCOS_MANTIDOS + 3 characters keeps its first and
// last BRANCOS_MANTIDOS characters (more than any count in a pattern) and, of the rest, only what
// those classes can tell apart: whether the part before its first line break and the part after its
// last one are all spaces and tabs, where each starts and ends, and whether a line break is there
// at all. Whitespace-only lines inside the run go: no pattern finds anything in them. Every fixed
// pattern gives the same matches on the shortened text, and reads each run in bounded time. Input
// must be valid UTF-8; the text outside long runs comes back byte for byte.
inline constexpr std::size_t BRANCOS_MANTIDOS = 48;
std::string encurtar_brancos(std::string_view texto);

}  // namespace zelvo
