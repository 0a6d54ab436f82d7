#pragma once

#include "VorellCore/Keys/KeyCombo.h"
#include "VorellCore/Base/ChoiceNames.h"

#include <cstdint>
#include <string>

namespace Vorell {

// Every shortcut the user can change. The first eight work in any application
// (global hot keys); the rest are the editor's menu shortcuts. Raw values are the
// case names; the order is the order of the settings window and of stored tables.
enum class ShortcutAction : std::uint8_t {
  imageCapture,
  videoCapture,
  recordToggle,
  screenDraw,
  delayedCapture,
  grabText,
  captureAndMarkUp,
  toggleLauncher,
  zoomIn,
  zoomOut,
  actualSize,
  zoomToFit,
  previousCapture,
  nextCapture,
  recognizeText,
};

template <>
struct ChoiceNames<ShortcutAction> {
  static constexpr std::array<std::string_view, 15> names{
      "imageCapture", "videoCapture",     "recordToggle",    "screenDraw",  "delayedCapture",
      "grabText",     "captureAndMarkUp", "toggleLauncher",  "zoomIn",      "zoomOut",
      "actualSize",   "zoomToFit",        "previousCapture", "nextCapture", "recognizeText"};
};

bool isGlobal(ShortcutAction action);
// "imageCaptureHotkey", "videoCaptureHotkey", else "shortcut." and the raw name.
std::string defaultsKey(ShortcutAction action);
KeyCombo defaultCombo(ShortcutAction action);

}  // namespace Vorell
