#include "tests/Support/ApplicationRun.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/X11TestUser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Text/TextAssembly.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "VorellCore/Defaults/Defaults.h"
#include "VorellPlatform/Text/TesseractRecognizer.h"
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <variant>

using namespace Vorell;
using VorellTest::ApplicationRun;
using VorellTest::X11TestClient;
namespace Pointer = VorellTest::X11TestPointer;

namespace {

bool waitUntil(const std::function<bool()>& condition) {
  return VorellTest::eventually(condition, 30000);
}

const QString shownText = QStringLiteral("Vorell reads this line");
const QString secondLine = QStringLiteral("and this one below it");

// Two lines of dark text on a light window, as an application would show them.
class TextWindow : public QWidget {
public:
  TextWindow() : QWidget(nullptr, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("textTestWindow"));
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, QColor(250, 250, 250));
    setPalette(colors);
    setGeometry(QRect(300, 200, 700, 240));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    painter.drawText(40, 90, shownText);
    painter.drawText(40, 150, secondLine);
  }
};

// The first viewable managed window titled `title`, pictured from the screen.
std::optional<QImage> pictureOfWindowTitled(X11TestClient& user, const std::string& title) {
  xcb_connection_t* connection = user.connection();
  auto* list = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, user.root(), user.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024),
      nullptr);
  if (list == nullptr) return std::nullopt;
  const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
  const int count = xcb_get_property_value_length(list) / 4;
  std::optional<QImage> found;
  for (int index = 0; index < count && !found; ++index) {
    const xcb_window_t window = windows[index];
    auto* name = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, user.atom("_NET_WM_NAME"), user.atom("UTF8_STRING"), 0, 256), nullptr);
    const bool titled =
        name != nullptr && std::string(static_cast<const char*>(xcb_get_property_value(name)),
                                       static_cast<std::size_t>(xcb_get_property_value_length(name))) == title;
    std::free(name);
    if (!titled) continue;
    auto* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    if (!viewable) continue;
    auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (geometry == nullptr) continue;
    auto* image = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0u),
        nullptr);
    if (image != nullptr && xcb_get_image_data_length(image) >= geometry->width * geometry->height * 4) {
      found = QImage(xcb_get_image_data(image), geometry->width, geometry->height, QImage::Format_RGB32).copy();
    }
    std::free(image);
    std::free(geometry);
  }
  std::free(list);
  return found;
}

// The application started with the text shortcut's combination, and a window of two lines of
// text on the screen.
class TextCaptureOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
    SettingsStore settings(std::make_shared<Vorell::Defaults>(run.settingsFolder(), "app.vorell.Vorell"));
    settings.setLogsDetails(true);
    // The one-time accessibility question would otherwise come up over the text window.
    settings.setAskedForAccessibility(true);
    combo = settings.shortcut(ShortcutAction::grabText);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return Pointer::screenPixel(user, 310, 210) == 0xfafafau; }));
    QGuiApplication::clipboard()->setText(QStringLiteral("what the user copied before"));
    ASSERT_TRUE(run.start(application, run.environment()));
    ASSERT_TRUE(waitUntil([&] { return run.logSays("shortcuts: 6 of 6 registered"); })) << run.log();
  }
  void TearDown() override {
    application.terminate();
    application.waitForFinished(15000);
  }

  void openSelection() {
    Pointer::moveTo(user, 310, 210);
    VorellTest::typeCombination(user, combo);
    ASSERT_TRUE(waitUntil([&] { return Pointer::screenPixel(user, 310, 210) != 0xfafafau; })) << "no overlay came up";
  }
  void dragOverTheText() {
    Pointer::press(user);
    for (int step = 1; step <= 8; ++step) Pointer::moveTo(user, 310 + 670 * step / 8, 210 + 210 * step / 8);
    Pointer::release(user);
  }
  // True once the log says the text was copied, false when it says the reading failed or never.
  bool saysTextCopied(const std::string& text) {
    const std::string copied = "Recognized text copied (" +
                               std::to_string(TextAssembly::characterCount(QString::fromStdString(text))) +
                               " characters)";
    return waitUntil([&] { return run.logSays(copied) || run.logSays("Text recognition failed"); }) &&
           run.logSays(copied);
  }
  QString clipboardOnceItHolds(const std::string& text) {
    QString clipboardText;
    waitUntil([&] {
      const QMimeData* data = QGuiApplication::clipboard()->mimeData();
      clipboardText = data ? data->text() : QString();
      return clipboardText.toStdString() == text;
    });
    return clipboardText;
  }

  X11TestClient user;
  ApplicationRun run;
  KeyCombo combo;
  TextWindow window;
  QProcess application;
  const std::string expected = (shownText + QChar(u'\n') + secondLine).toStdString();
};

// The whole road as a user takes it: the text shortcut, a drag around two lines of text,
// then the text on the clipboard, said, and shown in its window.
TEST_F(TextCaptureOnScreen, TheShortcutAndADragCopyAndShowTheText) {
  ASSERT_NO_FATAL_FAILURE(openSelection());
  dragOverTheText();

  const bool said = saysTextCopied(expected);
  const QString clipboardText = clipboardOnceItHolds(expected);
  // The window is read back from the screen once it has painted its text.
  VorellPlatform::TesseractRecognizer reader;
  bool windowShown = false;
  QString inWindow;
  waitUntil([&] {
    const auto shown = pictureOfWindowTitled(user, "Recognized Text");
    windowShown = shown.has_value();
    if (!shown) return false;
    // Read at twice the size: the window's small face on its glass is read more surely so.
    const QImage larger = shown->scaled(shown->size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    auto read = reader.recognize(larger, {"en-US"});
    if (!std::holds_alternative<std::vector<TextFragment>>(read)) return false;
    inWindow = TextAssembly::assemble(std::get<std::vector<TextFragment>>(read));
    return inWindow.contains(secondLine);
  });
  EXPECT_TRUE(said) << run.log();
  EXPECT_EQ(clipboardText.toStdString(), expected);
  ASSERT_TRUE(windowShown) << "no recognised-text window";
  // The window's own 14-point face is read back less surely than the source's 28 pixels.
  EXPECT_TRUE(inWindow.contains(QStringLiteral("reads this line"))) << inWindow.toStdString();
  EXPECT_TRUE(inWindow.contains(secondLine)) << inWindow.toStdString();
}

// Without a compositing manager the selection shows the screen as it was when it opened, and
// that is what is read: the text window closed under the selection is still read.
TEST_F(TextCaptureOnScreen, TheTextIsReadAsTheSelectionShowedIt) {
  ASSERT_NO_FATAL_FAILURE(openSelection());
  window.hide();
  ASSERT_TRUE(waitUntil([&] {
    auto* attributes = xcb_get_window_attributes_reply(
        user.connection(), xcb_get_window_attributes(user.connection(), std::uint32_t(window.winId())), nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return !shown;
  }));
  dragOverTheText();

  EXPECT_TRUE(saysTextCopied(expected)) << run.log();
  EXPECT_EQ(clipboardOnceItHolds(expected).toStdString(), expected);
}

}  // namespace
