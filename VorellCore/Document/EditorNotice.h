#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Vorell {

// A short notice a picture document gives about a change it refused or held, shown at the
// bottom of the screen. The application sets the shower once; without one nothing is shown.
struct EditorNotice {
  enum class Kind : std::uint8_t { success = 0, info = 1, warning = 2, failure = 3 };

  std::string text;
  Kind kind = Kind::info;
  double seconds = 0;

  bool operator==(const EditorNotice&) const = default;

  using Shower = std::function<void(const EditorNotice&)>;
  static void setShower(Shower shower);
  static void show(const EditorNotice& notice);
  // Through `handler` when one is set (a document's own listener), else through the shower.
  static void show(const EditorNotice& notice, const Shower& handler);
};

}  // namespace Vorell
