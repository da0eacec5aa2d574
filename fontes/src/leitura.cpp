/*
 * Limits parsing across the process with one shared semaphore: construction waits for a slot and
 * destruction gives it back.
 */
#include "leitura.hpp"

#include <semaphore>

namespace zelvo::interno {

namespace {

std::counting_semaphore<VAGAS_DE_LEITURA>& vagas() {
  static std::counting_semaphore<VAGAS_DE_LEITURA> v(VAGAS_DE_LEITURA);
  return v;
}

}  // namespace

VagaDeLeitura::VagaDeLeitura() { vagas().acquire(); }
VagaDeLeitura::~VagaDeLeitura() { vagas().release(); }

}  // namespace zelvo::interno
