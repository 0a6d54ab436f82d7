#pragma once

#include "VorellCore/Keys/KeyCombo.h"

#include <QPushButton>

#include <functional>
#include <optional>

class QKeyEvent;

namespace Vorell {

// The button that records a new key combination for a shortcut. A click starts recording; the
// next combination with Ctrl, Alt or Super ends it, Esc alone or losing the keyboard focus
// cancels it, and anything else beeps and goes on. While it records, every key goes to it: no
// menu shortcut or other control acts on one.
class ShortcutRecorder : public QPushButton {
  Q_OBJECT

public:
  explicit ShortcutRecorder(KeyCombo combo, QWidget* parent = nullptr);

  // Called when recording starts.
  std::function<void()> onBegin;
  // Given the recorded combination, or none when cancelled; answers the combination to show.
  std::function<KeyCombo(std::optional<KeyCombo>)> onEnd;

  const KeyCombo& combo() const { return combo_; }
  bool isRecording() const { return recording_; }

  void beginRecording();
  void handleKey(const QKeyEvent& event);
  // Ends recording with a combination, or none for cancelled; nothing when not recording.
  void finish(std::optional<KeyCombo> recorded);

protected:
  bool event(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void showCombo();

  KeyCombo combo_;
  bool recording_ = false;
};

}  // namespace Vorell
