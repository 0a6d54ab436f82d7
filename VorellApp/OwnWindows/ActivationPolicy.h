#pragma once

namespace Vorell {

// The application's counted windows (editor, library, settings, welcome, recognised text,
// the quit's waiting window): while one is open the application is a regular one, otherwise
// it keeps to the background. A desktop without such a switch only keeps the count.
enum class ActivationPolicy { accessory, regular };

int openWindowCount();
ActivationPolicy activationPolicy();
// A counted window opened: adds one and makes the application regular.
void countedWindowOpened();
// A counted window closed: takes one away, never below 0; at 0 the application is an accessory again.
void countedWindowClosed();
// Counts one window, or stops counting it, once each way; `counted` holds which it is.
void setWindowCounted(bool& counted, bool now);

}  // namespace Vorell
