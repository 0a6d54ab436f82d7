#pragma once

#include <functional>

namespace Vorell {

// Where a video's slow steps run: on threads of their own, with their answers on the main
// thread's event loop.
namespace VideoWork {

// Queued to the main thread's event loop; dropped without an application.
void onMain(std::function<void()> body);
void onWorker(std::function<void()> body);

}  // namespace VideoWork
}  // namespace Vorell
