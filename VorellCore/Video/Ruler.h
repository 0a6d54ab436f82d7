#pragma once

namespace Vorell::Ruler {

// The smallest of the steps 1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min, 1, 2 and 5 h whose
// ticks lie at least `spacing` points apart on a strip `width` points wide showing `length`
// seconds; 10 h when none does, 0 (no ticks) for a length or width not above 0.
double tickStep(double length, double width, double spacing);

}  // namespace Vorell::Ruler
