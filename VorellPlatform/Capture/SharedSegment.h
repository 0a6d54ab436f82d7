#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace VorellPlatform {

class X11Display;

// One System V shared-memory segment attached by us and by the X server, which reads pictures
// into it without sending them over the connection. Marked for removal as soon as both are
// attached, so that a crash cannot leave it behind; detached from both when it goes.
class SharedSegment {
public:
  // None when the segment cannot be made or the server cannot attach it.
  static std::unique_ptr<SharedSegment> make(std::shared_ptr<X11Display> display, std::size_t size);
  ~SharedSegment();
  SharedSegment(const SharedSegment&) = delete;
  SharedSegment& operator=(const SharedSegment&) = delete;

  // The server's name for it, for its shared-memory requests.
  std::uint32_t id() const { return id_; }
  void* memory() const { return memory_; }
  std::size_t size() const { return size_; }

private:
  SharedSegment(std::shared_ptr<X11Display> display, std::uint32_t id, void* memory, std::size_t size);

  std::shared_ptr<X11Display> display_;
  std::uint32_t id_;
  void* memory_;
  std::size_t size_;
};

}  // namespace VorellPlatform
