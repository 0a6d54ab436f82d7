#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

struct xcb_connection_t;
struct xcb_screen_t;

namespace VorellPlatform {

// One connection to the X server with its default screen and an atom cache.
class X11Display {
public:
  // None when there is no X server to talk to (no DISPLAY, or it refuses us).
  static std::shared_ptr<X11Display> open(const char* name = nullptr);
  // The connection the readers of the live system share, opened on first use.
  static std::shared_ptr<X11Display> shared();

  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  xcb_connection_t* connection() const { return connection_; }
  xcb_screen_t* screen() const { return screen_; }
  int screenNumber() const { return screenNumber_; }
  std::uint32_t root() const;

  std::uint32_t atom(const std::string& name);
  std::string atomName(std::uint32_t atom);

  // A round trip: every request sent before has been handled by the server.
  void sync();

private:
  X11Display(xcb_connection_t* connection, xcb_screen_t* screen, int screenNumber)
      : connection_(connection), screen_(screen), screenNumber_(screenNumber) {}

  xcb_connection_t* connection_;
  xcb_screen_t* screen_;
  int screenNumber_;
  std::mutex atomLock_;
  std::unordered_map<std::string, std::uint32_t> atoms_;
};

}  // namespace VorellPlatform
