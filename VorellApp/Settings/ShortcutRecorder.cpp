/*
 * Records a new key combination in a button that otherwise shows the current one. A click begins
 * the recording, and event() then takes key presses and releases before the button or a menu can
 * act on them. A usable combination, a plain Esc or the loss of focus ends it through finish,
 * which gives the result to onEnd. A timer restarted by each key warns when a modifier came but no
 * combination followed.
 */
#include "VorellApp/Settings/ShortcutRecorder.h"

#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/SystemBeep.h"
#include "VorellApp/Keys/KeyPosition.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QKeyEvent>

namespace Vorell {

namespace {

constexpr std::uint32_t escapeKey = 53;

}  // namespace

ShortcutRecorder::ShortcutRecorder(KeyCombo combo, QWidget* parent) : QPushButton(parent), combo_(combo) {
  setObjectName(QStringLiteral("shortcutRecorder"));
  setMinimumWidth(150);
  setFocusPolicy(Qt::StrongFocus);
  showCombo();
  connect(this, &QPushButton::clicked, this, [this] { beginRecording(); });
  quiet_.setSingleShot(true);
  quiet_.setInterval(heldElsewhereMilliseconds);
  connect(&quiet_, &QTimer::timeout, this, [this] { heldElsewhere(); });
}

void ShortcutRecorder::keyCame(bool modifier) {
  if (!recording_) return;
  // Remembered across keys, so releasing the modifier or pressing another key does not lose it
  // before the timer runs out.
  modifierCame_ = modifierCame_ || modifier;
  quiet_.start();
}

void ShortcutRecorder::heldElsewhere() {
  if (!recording_ || !modifierCame_) return;
  modifierCame_ = false;
  // Recording goes on: another combination, or Esc, still ends it.
  showNotice(phrased(u"沒有收到按鍵：可能有其他程式佔用了這個快捷鍵。請按另一組，或按 Esc。",
                     u"No keys came through: another program may hold that shortcut. Press another, or Esc."),
             NoticeKind::warning, MessagePlace::bottom(), 5);
}

void ShortcutRecorder::showCombo() {
  setText(QString::fromStdString(combo_.displayText()));
}

void ShortcutRecorder::beginRecording() {
  if (recording_) return;
  // Set before onBegin and setFocus, so that a call coming back here finds the recording already
  // under way.
  recording_ = true;
  modifierCame_ = false;
  setText(phrased(u"請按下快捷鍵…", u"Press the shortcut…"));
  if (onBegin) onBegin();
  setFocus(Qt::OtherFocusReason);
}

void ShortcutRecorder::handleKey(const QKeyEvent& event) {
  keyCame(isModifierKey(event.key()));
  // A modifier pressed on its way to a combination is no keystroke of its own.
  if (isModifierKey(event.key())) return;
  const KeyCombo::Modifiers modifiers = keyComboModifiers(event.modifiers());
  const auto position = keyPosition(event);
  // Esc cancels only without modifiers; together with one it is tried as a combination like any
  // other key.
  if (position == escapeKey && modifiers == KeyCombo::Modifiers()) {
    finish(std::nullopt);
    return;
  }
  if (position) {
    const KeyCombo recorded{*position, modifiers};
    if (recorded.canBeShortcut()) {
      finish(recorded);
      return;
    }
  }
  // The key has no known position or cannot serve as a shortcut. Recording goes on.
  systemBeep();
}

void ShortcutRecorder::finish(std::optional<KeyCombo> recorded) {
  // Finishing twice does nothing, so a focus loss after a recorded combination does not report a
  // cancelled one.
  if (!recording_) return;
  recording_ = false;
  quiet_.stop();
  // An empty result means cancelled. The button shows whatever onEnd returns, which need not be
  // the combination just pressed.
  if (onEnd) combo_ = onEnd(recorded);
  showCombo();
}

bool ShortcutRecorder::event(QEvent* event) {
  if (recording_) {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
        // Taken here, so the key comes as a press and no menu item acts on it.
        event->accept();
        return true;
      case QEvent::KeyPress:
        // Before the button's own handling, which would move the focus on Tab.
        handleKey(*static_cast<QKeyEvent*>(event));
        return true;
      case QEvent::KeyRelease:
        keyCame(isModifierKey(static_cast<QKeyEvent*>(event)->key()));
        return true;
      default:
        break;
    }
  }
  return QPushButton::event(event);
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event) {
  finish(std::nullopt);
  QPushButton::focusOutEvent(event);
}

}  // namespace Vorell
