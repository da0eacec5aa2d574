#pragma once
// The environment and the temporary folder, read through an interface so that tests can hand
// the AI layer a fixed environment instead of calling setenv in a threaded process.

#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

class Ambiente {
 public:
  virtual ~Ambiente() = default;
  // The variable's value; set to an empty text is not the same as unset.
  virtual std::optional<std::string> variavel(std::string_view nome) const = 0;
  // The system's temporary folder.
  virtual std::string pasta_temporaria() const = 0;
};

// The process's own environment; TMPDIR (else "/tmp") is the temporary folder.
const Ambiente& ambiente_do_sistema();

}  // namespace zelvo
