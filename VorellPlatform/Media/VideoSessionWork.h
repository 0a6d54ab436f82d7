#pragma once

#include <functional>

namespace VorellPlatform {

// Where a video session's work runs: its slow steps on threads of their own, its answers on the
// main thread's event loop.
namespace SessionWork {

// True as well when there is no application: the calling thread is then the only one.
bool onMainThread();
// Queued to the main thread's event loop; dropped without an application.
void onMain(std::function<void()> body);
void onWorker(std::function<void()> body);

}  // namespace SessionWork
}  // namespace VorellPlatform
