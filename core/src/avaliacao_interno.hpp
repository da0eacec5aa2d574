#pragma once
// Monitor evaluation in its former order: the terms matched before the price, discount and
// coupon conditions, which cost no search. Only the evaluation benchmark and the test that holds
// both orders to the same results turn it on; off by default, nothing else reads or sets it.

namespace zelvo::interno {

void usar_avaliacao_anterior(bool sim);
bool avaliacao_anterior();

}  // namespace zelvo::interno
