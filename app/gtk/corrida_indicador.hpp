#pragma once
// The test program's way to make the indicator lose its start-up race (corrida_indicador.cpp).

namespace zelvo::interno {

// Before the indicator is made: the first one gets its session bus only after its watch has
// found the tray's watcher.
void fazer_indicador_perder_a_corrida();

}  // namespace zelvo::interno
