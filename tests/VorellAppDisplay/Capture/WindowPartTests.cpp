#include "VorellApp/Capture/ElementLocator.h"
#include "VorellCore/Capture/ElementPicker.h"
#include "tests/Support/ApplicationRun.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/X11TestUser.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"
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

// The root window's pixels in an area, as the server shows them now.
QImage rootPicture(VorellTest::X11TestClient& user, const QRect& area) {
  xcb_connection_t* connection = user.connection();
  auto* reply = xcb_get_image_reply(
      connection,
      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, user.root(), std::int16_t(area.x()), std::int16_t(area.y()),
                    std::uint16_t(area.width()), std::uint16_t(area.height()), ~0u),
      nullptr);
  if (!reply) return {};
  QImage picture;
  if (xcb_get_image_data_length(reply) == area.width() * area.height() * 4) {
    picture =
        QImage(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32).copy();
  }
  std::free(reply);
  return picture;
}

// The program, started with its captures going to a folder of their own.
class PartCapture {
public:
  PartCapture() : captures_(run_.folder() / "captures") {
    SettingsStore settings(std::make_shared<Vorell::Defaults>(run_.settingsFolder(), "app.vorell.Vorell"));
    settings.setCapturesFolder(captures_);
    settings.setAfterCapture(AfterCapture::nothing);
    settings.setAutoCopyToClipboard(false);
    settings.setLogsDetails(true);
    shortcut_ = settings.shortcut(ShortcutAction::imageCapture);
  }
  ~PartCapture() {
    application_.terminate();
    application_.waitForFinished(15000);
  }

  bool start() {
    return run_.start(application_, run_.environment()) &&
           VorellTest::eventually([&] { return run_.logSays("shortcuts: 6 of 6 registered"); }, 20000);
  }
  std::string log() const { return run_.log(); }

  // As a user: the pointer resting on the part, the capture shortcut, a click at once; the
  // picture written, or a null one. The click comes while the part's lookup is out, as a quick
  // user's does: the program waits for it.
  QImage clickOn(VorellTest::X11TestClient& user, const QPoint& inside) {
    namespace Pointer = VorellTest::X11TestPointer;
    for (const auto& file : files()) std::filesystem::remove(file);
    Pointer::moveTo(user, inside.x(), inside.y());
    const QPoint far(inside.x() + 300, inside.y());
    const auto before = Pointer::screenPixel(user, far.x(), far.y());
    VorellTest::typeCombination(user, shortcut_);
    if (!VorellTest::eventually([&] { return Pointer::screenPixel(user, far.x(), far.y()) != before; }, 20000)) {
      return {};
    }
    // A move the overlay sees, wherever the pointer stood when it came up.
    Pointer::moveTo(user, inside.x() + 1, inside.y());
    Pointer::moveTo(user, inside.x(), inside.y());
    Pointer::press(user);
    Pointer::release(user);
    std::vector<std::filesystem::path> written;
    const bool done = VorellTest::eventually(
        [&] {
          written = files();
          return written.size() == 1 && run_.logSays("Captured as " + written.front().filename().string());
        },
        20000);
    if (!done) return {};
    // The overlay is gone once the capture is written.
    VorellTest::eventually([&] { return Pointer::screenPixel(user, far.x(), far.y()) == before; }, 5000);
    return QImage(QString::fromStdString(written.front().string()), "PNG").convertToFormat(QImage::Format_RGB32);
  }

private:
  std::vector<std::filesystem::path> files() const {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(captures_, error)) {
      if (!entry.path().filename().string().starts_with(".")) found.push_back(entry.path());
    }
    return found;
  }

  VorellTest::ApplicationRun run_;
  std::filesystem::path captures_;
  KeyCombo shortcut_;
  QProcess application_;
};

// As a user: the capture shortcut, the pointer resting on the sidebar of another
// application's window, a click; the written picture is exactly the sidebar.
TEST(WindowPartsOnTheBus, AClickOnAnOutlinedSidebarCapturesJustTheSidebar) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  if (!VorellPlatform::AccessibilityBus::isEnabled().value_or(false)) GTEST_SKIP() << "needs the accessibility bus";
  VorellTest::X11TestClient user;
  SidebarWindow window;
  window.show();
  ASSERT_TRUE(VorellTest::eventually([&] { return window.sidebar->isVisible(); }));
  const QRect sidebar = window.sidebarOnScreen();
  PartCapture program;
  ASSERT_TRUE(program.start()) << program.log();

  const QImage picture = program.clickOn(user, sidebar.center());

  EXPECT_EQ(picture.size(), sidebar.size()) << program.log();
}

// Two monitors with the primary on the right, a window on each: the accessibility bus
// speaks root pixels while the overlay thinks from the primary's corner, so without the
// conversion the left window's part is looked for a monitor away and the whole window
// is taken. Each sidebar is taken exactly as the screen shows it.
TEST(WindowPartsOnTheBus, WithThePrimaryOnTheRightAPartOnEachMonitorIsCapturedExactly) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  if (!VorellPlatform::AccessibilityBus::isEnabled().value_or(false)) GTEST_SKIP() << "needs the accessibility bus";
  VorellTest::X11TestClient user;
  VorellTest::MonitorLayout layout(
      {{QStringLiteral("LEFT"), QRect(0, 0, 960, 1080)}, {QStringLiteral("RIGHT"), QRect(960, 0, 960, 1080), true}});
  ASSERT_TRUE(layout.applied());
  SidebarWindow left;
  SidebarWindow right;
  left.setGeometry(120, 150, 700, 460);
  right.setGeometry(1100, 420, 700, 460);
  left.show();
  right.show();
  ASSERT_TRUE(VorellTest::eventually([&] { return left.sidebar->isVisible() && right.sidebar->isVisible(); }));
  PartCapture program;
  ASSERT_TRUE(program.start()) << program.log();

  for (SidebarWindow* window : {&left, &right}) {
    const QRect sidebar = window->sidebarOnScreen();
    const QImage picture = program.clickOn(user, sidebar.center());
    const QImage screen = rootPicture(user, sidebar);

    EXPECT_EQ(picture.size(), sidebar.size()) << (window == &left ? "left" : "right") << "\n" << program.log();
    EXPECT_TRUE(picture == screen) << (window == &left ? "left" : "right") << ": not the pixels the screen shows";
  }
}

}  // namespace
