#pragma once

#include <cstdlib>
#include <memory>

namespace VorellPlatform {

// XCB hands out replies allocated with malloc; this frees them at scope end.
struct FreeX11Reply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using X11Reply = std::unique_ptr<Reply, FreeX11Reply>;

}  // namespace VorellPlatform
