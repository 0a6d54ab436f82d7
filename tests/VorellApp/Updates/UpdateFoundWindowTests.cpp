/*
 * Drives the real update windows and checks what closing them reports back. One group presses
 * Escape on a found update or an outcome and compares the reply; the other leaves the looking
 * window in several ways and counts how often the check is cancelled. Both hold the window in a
 * QPointer and deliver deferred deletions before looking, so they test that it is destroyed and
 * not merely hidden.
 */
#include "tests/Support/CaseName.h"
#include "tests/VorellApp/KitTestSupport.h"
#include "VorellApp/Updates/UpdateFoundWindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>
#include <optional>

using namespace Vorell;
using VorellPlatform::FoundUpdate;
using VorellPlatform::UpdateChoice;
using VorellPlatform::UpdateState;

namespace {

struct EscapeCase {
  const char* name;
  // A found update (with notes, which take the keyboard) rather than the outcome of a check.
  bool found;
  // The window's part that receives the key.
  const char* target;
  // Empty for an outcome, which has no reply callback to call.
  std::optional<UpdateChoice> reply;
};

class UpdateWindowEscape : public testing::TestWithParam<EscapeCase> {};

// Escape puts an update window away as its frame's close button does; a found update counts as Later.
TEST_P(UpdateWindowEscape, ClosesTheWindowAsItsFrameDoes) {
  const EscapeCase& c = GetParam();
  UpdateFoundWindow windows{std::weak_ptr<VorellPlatform::StandardWindowsDelegate>()};
  std::optional<UpdateChoice> reply;
  if (c.found) {
    FoundUpdate update;
    update.version = QStringLiteral("2.0");
    update.notes = QStringLiteral("Faster captures.");
    windows.showFound(update, UpdateState{true, 0}, [&reply](UpdateChoice choice) { reply = choice; });
  } else {
    windows.tellOutcome(QStringLiteral("Vorell could not reach the update server."), true);
  }
  QPointer<QWidget> window = windows.window();
  ASSERT_NE(window, nullptr);
  QWidget* target = window;
  // An empty name stands for the window itself. The notes matter as a target because a text field
  // with the keyboard gets Escape before its window does.
  if (*c.target != '\0') target = window->findChild<QWidget*>(QString::fromLatin1(c.target));
  ASSERT_NE(target, nullptr);

  VorellTest::pressKey(target, Qt::Key_Escape);
  // Widgets released with deleteLater() go only when this event is delivered, and no event loop
  // runs here. Without it the pointer below could still be set.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(windows.window(), nullptr);
  EXPECT_EQ(reply, c.reply);
}

INSTANTIATE_TEST_SUITE_P(Windows, UpdateWindowEscape,
                         testing::Values(EscapeCase{"outcome", false, "", std::nullopt},
                                         EscapeCase{"foundFromItsNotes", true, "vorell.update.notes",
                                                    UpdateChoice::dismiss}),
                         VorellTest::CaseName{});

struct LookingCase {
  const char* name;
  // Gets both objects so that a case can act as the user, on the window, or as the updater,
  // through the windows' own methods.
  std::function<void(UpdateFoundWindow&, QWidget* window)> leave;
  // Whether the check is stopped.
  bool cancels;
};

class LookingWindowTest : public testing::TestWithParam<LookingCase> {};

// The user puts the looking window away to stop the check; the check's own next window only replaces it.
TEST_P(LookingWindowTest, StopsTheCheckOnlyWhenTheUserClosesIt) {
  UpdateFoundWindow windows{std::weak_ptr<VorellPlatform::StandardWindowsDelegate>()};
  // A count rather than a flag, so that a close reported twice fails as well.
  int cancels = 0;
  windows.showLooking([&cancels] { ++cancels; });
  QPointer<QWidget> window = windows.window();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->findChild<QWidget*>(QStringLiteral("vorell.update.looking")), nullptr);

  GetParam().leave(windows, window);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Follows the looking window alone. The windows object isn't asked for its current one, since in
  // the replaced case it has an outcome to show.
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(cancels, GetParam().cancels ? 1 : 0);
}

// The first three cases are the user's doing and cancel once. The last two come from the updater,
// whose check has already moved on, so cancelling there would be wrong.
INSTANTIATE_TEST_SUITE_P(
    Leaving, LookingWindowTest,
    testing::Values(
        LookingCase{"escape", [](UpdateFoundWindow&, QWidget* window) { VorellTest::pressKey(window, Qt::Key_Escape); },
                    true},
        LookingCase{"cancelButton",
                    [](UpdateFoundWindow&, QWidget* window) {
                      window->findChild<QAbstractButton*>(QStringLiteral("vorell.update.cancel"))->click();
                    },
                    true},
        LookingCase{"frameClose", [](UpdateFoundWindow&, QWidget* window) { window->close(); }, true},
        LookingCase{"replacedByTheOutcome",
                    [](UpdateFoundWindow& windows, QWidget*) {
                      windows.tellOutcome(QStringLiteral("Vorell could not reach the update server."), true);
                    },
                    false},
        LookingCase{"putAway", [](UpdateFoundWindow& windows, QWidget*) { windows.dismissInstallation(); }, false}),
    VorellTest::CaseName{});

}  // namespace
