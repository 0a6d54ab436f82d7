/*
 * Turns a key event into the stored key numbering. A usable native scan code goes to the X11
 * table, whose answer is final even when it is none; other events go by the key Qt names. That
 * second way has fixed numbers for the editing and arrow keys, and looks function and printable
 * keys up by name in `KeyCombo::keyNames()`.
 */
#include "VorellApp/Keys/KeyPosition.h"

#include "VorellCore/Keys/KeyCombo.h"

#include <QKeyEvent>

#include <string>
#include <string_view>

#include "VorellPlatform/Keys/KeyPositions.h"

namespace Vorell {

namespace {

// The match is exact, including case, so callers must spell a name as the table does.
std::optional<std::uint32_t> positionNamed(std::string_view name) {
  for (const auto& [keyCode, keyName] : KeyCombo::keyNames()) {
    if (keyName == name) return keyCode;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> positionOfQtKey(int key) {
  switch (key) {
    case Qt::Key_Escape:
      return 53;
    case Qt::Key_Return:
      return 36;
    case Qt::Key_Enter:
      return 76;
    // Qt reports Shift+Tab as Backtab, but it is the same key on the keyboard.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 48;
    case Qt::Key_Space:
      return 49;
    case Qt::Key_Backspace:
      return 51;
    case Qt::Key_Delete:
      return 117;
    case Qt::Key_Home:
      return 115;
    case Qt::Key_End:
      return 119;
    case Qt::Key_Left:
      return 123;
    case Qt::Key_Right:
      return 124;
    case Qt::Key_Down:
      return 125;
    case Qt::Key_Up:
      return 126;
    default:
      break;
  }
  // Relies on Qt numbering F1 to F12 consecutively: `Key_F5` is four past `Key_F1`, so the name
  // looked up is "F5".
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return positionNamed("F" + std::to_string(key - Qt::Key_F1 + 1));
  // Qt names printable keys by their unshifted ASCII character, letters in capitals.
  if (key > 0x20 && key < 0x7F) return positionNamed(std::string(1, static_cast<char>(key)));
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> keyPosition(const QKeyEvent& event) {
  const quint32 scanCode = event.nativeScanCode();
  // Zero means the event carries no code. Above 255 the cast to eight bits would wrap to another
  // key, 300 to 44 for example, so such codes go by the Qt key instead.
  if (scanCode != 0 && scanCode <= 255) {
    return VorellPlatform::KeyPositions::keyCodeForX11(static_cast<std::uint8_t>(scanCode));
  }
  return positionOfQtKey(event.key());
}

bool isModifierKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
      return true;
    default:
      return false;
  }
}

}  // namespace Vorell
