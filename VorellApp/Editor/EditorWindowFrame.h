#pragma once

#include <QSizeF>

#include <optional>

class QWidget;

namespace Vorell {

class SettingsStore;

// Where the editor window stands: its frame, kept in the settings under the name earlier
// versions used, the size a window without one opens at, and the place by the pointer that a
// window shown anew takes. Main thread only.
class EditorWindowFrame {
public:
  // The settings-store name the window's frame is kept under.
  static constexpr const char* frameName = "VorellEditorWindow";
  static constexpr double minimumContentHeight = 400;

  // The content size of a window with no saved frame: the visible screen's size (none without
  // a screen) and the picture's size in points (none when no picture is on show).
  static QSizeF defaultContentSize(std::optional<QSizeF> visibleScreen, std::optional<QSizeF> picture);

  EditorWindowFrame(QWidget& window, SettingsStore& settings);

  // Puts the window at its kept frame, or at the default size for the picture beside the
  // pointer; a frame narrower or lower than the minimum is enlarged.
  void place(std::optional<QSizeF> picture, double minimumContentWidth);
  // Moves the hidden window to its place beside the pointer, before it shows.
  void placeByPointer();
  // The frame of the window while it is shown is kept from now on; not while it is built.
  void startKeeping() { keeping_ = true; }
  void keep() const;

private:
  QWidget& window_;
  SettingsStore& settings_;
  bool keeping_ = false;
};

}  // namespace Vorell
