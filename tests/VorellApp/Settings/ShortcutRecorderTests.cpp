/*
 * Key, focus and click events are sent straight to a lone ShortcutRecorder, without a window or
 * settings, to pin down how a recording starts, goes on and ends. A click begins it, and a cancel
 * or an accepted combination calls onEnd, whose return value is the combination the button shows
 * next. A table covers the single keystrokes, while separate tests cover lost focus and modifiers
 * that arrive without their key. Beeps and notices are shared by the process, so they are compared
 * with a value taken or set beforehand.
 */
#include "tests/Support/CaseName.h"
#include "tests/Support/Eventually.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/SystemBeep.h"
#include "VorellApp/Settings/ShortcutRecorder.h"
#include "VorellCore/Keys/KeyCombo.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

using namespace Vorell;
using Modifiers = KeyCombo::Modifiers;

namespace {

// Shown before recording and again after a cancel, as "Alt+Super+D": key code 2 is D here.
const KeyCombo recorderShows{2, Modifiers{Modifiers::super, Modifiers::alt}};

// How a keystroke ends: recording goes on (with or without a beep), is cancelled, or takes a combination.
struct KeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  // The X key code the server gives, or 0 for a synthetic event.
  quint32 scanCode;
  bool stillRecording;
  bool beeps;
  // What onEnd is given: none for cancelled; unset when it is not called.
  std::optional<std::optional<KeyCombo>> ended;
  // The button's text once recording has ended. Rows that go on recording leave it empty, because
  // the prompt is expected instead.
  QString title;
  // Lets GoogleTest print the row's name in a failure instead of the raw bytes of the struct.
  friend void PrintTo(const KeyCase& row, std::ostream* out) { *out << row.name; }
};

class ShortcutRecorderKeyTest : public ::testing::TestWithParam<KeyCase> {};

// The callbacks are set before the click because the click already calls onBegin. One press then
// has to account for the state, the beep, the call of onEnd and the text.
TEST_P(ShortcutRecorderKeyTest, EndsGoesOnOrBeepsAsTheKeySays) {
  const KeyCase& row = GetParam();
  ShortcutRecorder recorder(recorderShows);
  int begun = 0;
  std::vector<std::optional<KeyCombo>> ends;
  recorder.onBegin = [&] { ++begun; };
  recorder.onEnd = [&](std::optional<KeyCombo> combo) {
    ends.push_back(combo);
    // The recorder shows what is returned here: the new combination, or the old one when a cancel
    // hands over none.
    return combo.value_or(recorderShows);
  };
  recorder.click();
  // Taken while recording, since the key press may replace it.
  const QString prompt = recorder.text();
  const auto beepsBefore = systemBeepCount();
  QKeyEvent press(QEvent::KeyPress, row.key, row.modifiers, row.scanCode, 0, 0);

  QCoreApplication::sendEvent(&recorder, &press);

  EXPECT_EQ(begun, 1);
  EXPECT_EQ(prompt, QStringLiteral("Press the shortcut…"));
  EXPECT_EQ(recorder.isRecording(), row.stillRecording);
  EXPECT_EQ(systemBeepCount() - beepsBefore, row.beeps ? 1u : 0u);
  if (row.ended) {
    // Exactly one call is required before the first entry is read; a second end for one keystroke
    // would fail here.
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends.front(), *row.ended);
  } else {
    EXPECT_TRUE(ends.empty());
  }
  EXPECT_EQ(recorder.text(), row.stillRecording ? prompt : row.title);
}

// Short names keep the rows of the table readable; superHeld is Qt's MetaModifier, which is the
// Super key on this desktop.
constexpr auto noModifier = Qt::NoModifier;
constexpr auto ctrlHeld = Qt::ControlModifier;
constexpr auto altHeld = Qt::AltModifier;
constexpr auto shiftHeld = Qt::ShiftModifier;
constexpr auto superHeld = Qt::MetaModifier;

// In the seventh field std::optional<KeyCombo>() means onEnd was called with nothing, while
// std::nullopt means it was not called. Ctrl, Alt or Super is needed for a combination; Shift
// alone or no modifier beeps, except that plain Esc cancels. With scan code 0 the Qt key decides,
// so Key_A gives code 0, which is a real key and not "none". A scan code from the server wins over
// the Qt key: Key_Q with 45 gives 40, shown as K.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortcutRecorderKeyTest,
    ::testing::Values(
        KeyCase{"escapeAloneCancels", Qt::Key_Escape, noModifier, 0, false, false, std::optional<KeyCombo>(),
                QStringLiteral("Alt+Super+D")},
        KeyCase{"ctrlEscapeIsRecorded", Qt::Key_Escape, ctrlHeld, 0, false, false, KeyCombo{53, Modifiers::ctrl},
                QStringLiteral("Ctrl+Esc")},
        KeyCase{"altEscapeIsRecorded", Qt::Key_Escape, altHeld, 0, false, false, KeyCombo{53, Modifiers::alt},
                QStringLiteral("Alt+Esc")},
        KeyCase{"superEscapeIsRecorded", Qt::Key_Escape, superHeld, 0, false, false, KeyCombo{53, Modifiers::super},
                QStringLiteral("Super+Esc")},
        KeyCase{"shiftAloneBeepsAndGoesOn", Qt::Key_A, shiftHeld, 0, true, true, std::nullopt, {}},
        KeyCase{"plainKeyBeepsAndGoesOn", Qt::Key_A, noModifier, 0, true, true, std::nullopt, {}},
        KeyCase{"tabBeepsRatherThanMovingOn", Qt::Key_Tab, noModifier, 0, true, true, std::nullopt, {}},
        KeyCase{"aModifierOnItsWayIsNoKeystroke", Qt::Key_Control, ctrlHeld, 0, true, false, std::nullopt, {}},
        KeyCase{"ctrlShiftAIsTaken", Qt::Key_A, ctrlHeld | shiftHeld, 0, false, false,
                KeyCombo{0, Modifiers{Modifiers::ctrl, Modifiers::shift}}, QStringLiteral("Ctrl+Shift+A")},
        // The key by its place: X key code 45 is K on every layout.
        KeyCase{"theServersKeyCodeNamesThePlace", Qt::Key_Q, ctrlHeld | altHeld, 45, false, false,
                KeyCombo{40, Modifiers{Modifiers::ctrl, Modifiers::alt}}, QStringLiteral("Ctrl+Alt+K")},
        KeyCase{"aKeyWithoutANameShowsItsCode", 0, ctrlHeld, 94, false, false, KeyCombo{10, Modifiers::ctrl},
                QStringLiteral("Ctrl+Key 10")}),
    VorellTest::CaseName());

TEST(ShortcutRecorderTest, LosingTheFocusCancelsAndAClickStartsAgain) {
  ShortcutRecorder recorder(recorderShows);
  std::vector<std::optional<KeyCombo>> ends;
  recorder.onEnd = [&](std::optional<KeyCombo> combo) {
    ends.push_back(combo);
    return recorderShows;
  };
  recorder.click();
  QFocusEvent focusOut(QEvent::FocusOut, Qt::MouseFocusReason);

  QCoreApplication::sendEvent(&recorder, &focusOut);
  // The second event finds no recording to end, so onEnd must not be called again.
  QCoreApplication::sendEvent(&recorder, &focusOut);
  // Stored before the next click, which turns recording on again.
  const bool afterFocusOut = recorder.isRecording();
  recorder.click();

  EXPECT_FALSE(afterFocusOut);
  EXPECT_EQ(ends, (std::vector<std::optional<KeyCombo>>{std::nullopt}));
  EXPECT_TRUE(recorder.isRecording());
}

// Another client's grab takes Ctrl+Shift+F9 whole: only its Ctrl and Shift come here.
TEST(ShortcutRecorderTest, ModifiersWithoutTheirKeySayAnotherProgramMayHoldItAndRecordingGoesOn) {
  // The notice is compared word for word in English, so the override has to last until the end of
  // the test.
  InterfaceLanguageOverride english(InterfaceLanguage::english);
  ShortcutRecorder recorder(recorderShows);
  std::vector<std::optional<KeyCombo>> ends;
  recorder.onEnd = [&](std::optional<KeyCombo> combo) {
    ends.push_back(combo);
    return combo.value_or(recorderShows);
  };
  recorder.click();
  const QString hint =
      QStringLiteral("No keys came through: another program may hold that shortcut. Press another, or Esc.");
  // Replaces any earlier notice, so that an old copy of the hint cannot satisfy the wait below.
  NoticeCenter::shared().showNotice(QStringLiteral("before"), NoticeKind::info, MessagePlace::bottom(), 1);
  const Qt::KeyboardModifiers held = Qt::ControlModifier | Qt::ShiftModifier;
  QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 37, 0, 0);
  QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, held, 50, 0, 0);
  QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, held, 50, 0, 0);
  QKeyEvent controlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, 37, 0, 0);

  // The order matters: both modifiers go down and come up again with no other key in between,
  // which is all that is left when the key itself is taken elsewhere.
  for (QKeyEvent* event : {&control, &shift, &shiftUp, &controlUp}) QCoreApplication::sendEvent(&recorder, event);
  // The hint may come after the last release, so the test polls for it instead of reading once.
  const bool told = VorellTest::eventually([&] { return NoticeCenter::shared().lastNoticeText() == hint; });

  EXPECT_TRUE(told) << NoticeCenter::shared().lastNoticeText().value_or(QString()).toStdString();
  // The hint is advice only: recording goes on, the prompt stays and onEnd has not been called.
  EXPECT_TRUE(recorder.isRecording());
  EXPECT_EQ(recorder.text(), QStringLiteral("Press the shortcut…"));
  EXPECT_TRUE(ends.empty());
}

}  // namespace
