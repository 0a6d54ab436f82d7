#include "VorellApp/Capture/ElementLocator.h"
#include "VorellCore/Capture/ElementPicker.h"
#include "tests/Support/ApplicationRun.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/X11TestUser.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QTextEdit>
#include <QWidget>

#include "VorellCore/Defaults/Defaults.h"
#include "VorellPlatform/Accessibility/AccessibilityBus.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

using namespace Vorell;

namespace {

// A window with a sidebar list beside a content area, as many applications have.
class SidebarWindow : public QWidget {
public:
  SidebarWindow() {
    setObjectName(QStringLiteral("sidebarTestWindow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar = new QListWidget;
    sidebar->setFixedWidth(180);
    for (const char* name : {"Inbox", "Drafts", "Sent", "Archive"}) sidebar->addItem(QString::fromUtf8(name));
    row->addWidget(sidebar);
    row->addWidget(new QTextEdit(QStringLiteral("The content area")), 1);
    setGeometry(200, 150, 700, 460);
  }
  QRect sidebarOnScreen() const { return QRect(sidebar->mapToGlobal(QPoint(0, 0)), sidebar->size()); }

  QListWidget* sidebar;
};

// The locator asks this very process on its own thread while the main thread keeps
// serving the accessibility bus, as another application would answer.
TEST(WindowPartsOnTheBus, TheLocatorFindsTheSidebarListUnderAPointAndThePickerOffersIt) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  if (!VorellPlatform::AccessibilityBus::isEnabled().value_or(false)) GTEST_SKIP() << "needs the accessibility bus";
  SidebarWindow window;
  window.show();
  ASSERT_TRUE(VorellTest::eventually([&] { return window.isVisible() && window.sidebar->isVisible(); }));
  const QRect sidebar = window.sidebarOnScreen();
  const QPointF point = sidebar.center();
  const auto locator = ElementLocator::accessibility();

  // The window publishes itself a moment after it shows.
  std::optional<std::vector<ElementCandidate>> chain;
  const bool found = VorellTest::eventually(
      [&] {
        std::optional<std::vector<ElementCandidate>> answer;
        locator->locate(static_cast<std::int32_t>(QCoreApplication::applicationPid()), point,
                        [&answer](std::vector<ElementCandidate> candidates) { answer = std::move(candidates); });
        if (!VorellTest::eventually([&] { return answer.has_value(); }, 5000)) return false;
        chain = answer;
        return std::any_of(answer->begin(), answer->end(),
                           [](const ElementCandidate& c) { return c.role == QStringLiteral("AXList"); });
      },
      20000);

  ASSERT_TRUE(found) << "no list found; " << (chain ? chain->size() : 0) << " elements";
  const auto list = std::find_if(chain->begin(), chain->end(),
                                 [](const ElementCandidate& c) { return c.role == QStringLiteral("AXList"); });
  EXPECT_EQ(list->frame.toRect(), sidebar);
  EXPECT_EQ(chain->back().role, QStringLiteral("AXWindow"));
  const QRectF windowFrame = chain->back().frame;
  EXPECT_EQ(ElementPicker::pick(*chain, point, windowFrame), QRectF(sidebar));
}

TEST(WindowPartsOnTheBus, AProcessWithoutElementsGivesNothing) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  const auto locator = ElementLocator::accessibility();
  std::optional<std::vector<ElementCandidate>> answer;

  locator->locate(1, QPointF(10, 10), [&answer](std::vector<ElementCandidate> candidates) { answer = candidates; });

  ASSERT_TRUE(VorellTest::eventually([&] { return answer.has_value(); }));
  EXPECT_TRUE(answer->empty());
}

// As a user: the capture shortcut, the pointer resting on the sidebar of another
// application's window, a click; the written picture is exactly the sidebar.
TEST(WindowPartsOnTheBus, AClickOnAnOutlinedSidebarCapturesJustTheSidebar) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  if (!VorellPlatform::AccessibilityBus::isEnabled().value_or(false)) GTEST_SKIP() << "needs the accessibility bus";
  namespace Pointer = VorellTest::X11TestPointer;
  VorellTest::X11TestClient user;
  VorellTest::ApplicationRun run;
  const std::filesystem::path captures = run.folder() / "captures";
  SettingsStore settings(std::make_shared<Vorell::Defaults>(run.settingsFolder(), "app.vorell.Vorell"));
  settings.setCapturesFolder(captures);
  settings.setAfterCapture(AfterCapture::nothing);
  settings.setAutoCopyToClipboard(false);
  settings.setLogsDetails(true);
  SidebarWindow window;
  window.show();
  ASSERT_TRUE(VorellTest::eventually([&] { return window.sidebar->isVisible(); }));
  const QRect sidebar = window.sidebarOnScreen();
  QProcess application;
  ASSERT_TRUE(run.start(application, run.environment()));
  ASSERT_TRUE(VorellTest::eventually([&] { return run.logSays("shortcuts: 6 of 6 registered"); }, 20000)) << run.log();

  const QPoint inside = sidebar.center();
  Pointer::moveTo(user, inside.x(), inside.y());
  const auto before = Pointer::screenPixel(user, inside.x() + 300, inside.y());
  VorellTest::typeCombination(user, settings.shortcut(ShortcutAction::imageCapture));
  ASSERT_TRUE(
      VorellTest::eventually([&] { return Pointer::screenPixel(user, inside.x() + 300, inside.y()) != before; }, 20000))
      << "no selection overlay came up";
  // The lookup answers while the pointer rests; small moves ask again.
  for (int step = 0; step < 20; ++step) {
    Pointer::moveTo(user, inside.x() + (step % 2), inside.y());
    VorellTest::eventually([] { return false; }, 50);
  }
  Pointer::press(user);
  Pointer::release(user);

  std::vector<std::filesystem::path> files;
  const bool written = VorellTest::eventually(
      [&] {
        files.clear();
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(captures, error)) files.push_back(entry.path());
        return files.size() == 1 && run.logSays("Captured as " + files.front().filename().string());
      },
      20000);
  application.terminate();
  application.waitForFinished(15000);

  ASSERT_TRUE(written) << run.log();
  const QImage picture(QString::fromStdString(files.front().string()), "PNG");
  EXPECT_EQ(picture.size(), sidebar.size()) << run.log();
}

}  // namespace
