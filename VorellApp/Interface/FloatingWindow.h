#pragma once

class QWidget;

namespace Vorell {

// Makes a top-level widget one of the application's floating windows: borderless, above
// ordinary windows, never given the keyboard focus, so the program in front keeps it,
// and see-through where a compositing manager can show it.
void makeFloatingWindow(QWidget* window);

// Seconds of a steady clock since the first call, for pauses that must not follow the
// wall clock.
double steadySeconds();

}  // namespace Vorell
