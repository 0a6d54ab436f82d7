#pragma once

#include <QString>

#include <string>

namespace Vorell::VideoControls {

// What the video's controls stand on.
struct ControlState {
  bool hasPicture = false;
  bool isSaving = false;
  bool editable = true;
  bool hasSound = false;
  bool removesSound = false;
  bool isOriginal = true;
};

// A button's face and whether it can be pressed.
struct ButtonState {
  bool enabled = false;
  std::string symbol;
  std::string words;
};

// The controls table as a pure rule, for the tool-bar buttons of the video.
ButtonState cutState(const ControlState& state);
ButtonState keepState(const ControlState& state);
ButtonState soundState(const ControlState& state);
ButtonState saveState(const ControlState& state);
ButtonState saveAsState(const ControlState& state);
ButtonState revertState(const ControlState& state);
QString soundTip(const ControlState& state);
// The how-to help, which names the Cut and Keep buttons.
QString howToText();

}  // namespace Vorell::VideoControls
