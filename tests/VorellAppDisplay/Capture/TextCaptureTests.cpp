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

// The whole road as a user takes it: the text shortcut, a drag around two lines of text,
// then the text on the clipboard, said, and shown in its window.
TEST(TextCaptureOnScreen, TheShortcutAndADragCopyAndShowTheText) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  X11TestClient user;
  ApplicationRun run;
  SettingsStore settings(std::make_shared<Vorell::Defaults>(run.settingsFolder(), "app.vorell.Vorell"));
  settings.setLogsDetails(true);
  // The one-time accessibility question would otherwise come up over the text window.
  settings.setAskedForAccessibility(true);
  const KeyCombo combo = settings.shortcut(ShortcutAction::grabText);
  TextWindow window;
  window.show();
  ASSERT_TRUE(waitUntil([&] { return Pointer::screenPixel(user, 310, 210) == 0xfafafau; }));
  QGuiApplication::clipboard()->setText(QStringLiteral("what the user copied before"));
  QProcess application;
  ASSERT_TRUE(run.start(application, run.environment()));
  ASSERT_TRUE(waitUntil([&] { return run.logSays("shortcuts: 6 of 6 registered"); })) << run.log();

  Pointer::moveTo(user, 310, 210);
  VorellTest::typeCombination(user, combo);
  ASSERT_TRUE(waitUntil([&] { return Pointer::screenPixel(user, 310, 210) != 0xfafafau; })) << "no overlay came up";
  Pointer::press(user);
  for (int step = 1; step <= 8; ++step) Pointer::moveTo(user, 310 + 670 * step / 8, 210 + 210 * step / 8);
  Pointer::release(user);

  const std::string expected = (shownText + QChar(u'\n') + secondLine).toStdString();
  const std::string copied = "Recognized text copied (" +
                             std::to_string(TextAssembly::characterCount(QString::fromStdString(expected))) +
                             " characters)";
  const bool said = waitUntil([&] { return run.logSays(copied) || run.logSays("Text recognition failed"); });
  QString clipboardText;
  waitUntil([&] {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    clipboardText = data ? data->text() : QString();
    return clipboardText.toStdString() == expected;
  });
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
  application.terminate();
  application.waitForFinished(15000);

  EXPECT_TRUE(said) << run.log();
  EXPECT_EQ(clipboardText.toStdString(), expected);
  ASSERT_TRUE(windowShown) << "no recognised-text window";
  // The window's own 14-point face is read back less surely than the source's 28 pixels.
  EXPECT_TRUE(inWindow.contains(QStringLiteral("reads this line"))) << inWindow.toStdString();
  EXPECT_TRUE(inWindow.contains(secondLine)) << inWindow.toStdString();
}

}  // namespace
