#pragma once

#include "VorellCore/Keys/KeyCombo.h"

#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>

class QKeyEvent;

namespace Vorell {

// The button that records a new key combination for a shortcut. A click starts recording; the
// next combination with Ctrl, Alt or Super ends it, Esc alone or losing the keyboard focus
// cancels it, and anything else beeps and goes on. While it records, every key goes to it: no
// menu shortcut or other control acts on one. A combination another program has taken never
// comes here, only its Ctrl, Alt, Shift or Super: when those came and nothing else for a few
// seconds, a notice says that another program may hold the shortcut.
class ShortcutRecorder : public QPushButton {
  Q_OBJECT

public:
  explicit ShortcutRecorder(KeyCombo combo, QWidget* parent = nullptr);

  // Called when recording starts.
  std::function<void()> onBegin;
  // Given the recorded combination, or none when cancelled; answers the combination to show.
  std::function<KeyCombo(std::optional<KeyCombo>)> onEnd;

  // How long after the last key a modifier alone is taken for a combination held elsewhere.
  static constexpr int heldElsewhereMilliseconds = 3000;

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

  void keyCame(bool modifier);
  void heldElsewhere();

  KeyCombo combo_;
  bool recording_ = false;
  // A modifier pressed since recording began, or since the last notice.
  bool modifierCame_ = false;
  QTimer quiet_;
};

}  // namespace Vorell
