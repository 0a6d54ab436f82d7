#pragma once

#include <functional>

class QObject;

namespace Vorell {

// The one way work on another thread comes back to the main thread. The closure is queued to
// the main loop and runs there once, in the order of queuing, also while a menu or a modal
// dialog runs its own loop; it is dropped when `context` is destroyed before its turn. Asked on
// the main thread, it still waits for a later turn, so a caller is never re-entered. The context
// lives on the main thread; without one the application is the context. Before the application
// exists, and after it is gone, nothing runs.
void onMainThread(QObject* context, std::function<void()> closure);

}  // namespace Vorell
