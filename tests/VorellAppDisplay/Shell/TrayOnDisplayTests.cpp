#include "tests/Support/FakeGlobalKeys.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellApp/Shell/StatusMenuController.h"
#include "VorellCore/Commands/CommandFacts.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
  return VorellTest::waitUntil(condition, milliseconds);
}

void clickAt(const QPoint& point) {
  VorellTest::xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
  VorellTest::serveEvents(60);
  VorellTest::xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

// A tray host on the display: the session's, else one of the test's own.
class TrayHost {
public:
  TrayHost() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) return;
    own_ = std::make_unique<QProcess>();
    own_->start(
        QStringLiteral("trayer"),
        {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
         QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24")});
    waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
  }
  ~TrayHost() {
    if (!own_) return;
    own_->kill();
    own_->waitForFinished(3000);
  }

private:
  std::unique_ptr<QProcess> own_;
};

struct TrayFixture {
  TrayHost host;
  VorellTest::TemporaryFolder folder;
  VorellTest::TemporaryFolder captures;
  SettingsStore settings{std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell")};
  CaptureStore store{captures.path()};
  VorellTest::FakeGlobalKeys::Shared session;
  HotkeyCenter hotkeys{std::make_unique<VorellTest::FakeGlobalKeys>(session)};
  std::vector<std::string> calls;
  StatusMenuController controller{store,
                                  settings,
                                  hotkeys,
                                  [this](Command command) { calls.push_back(caseName(command)); },
                                  [](const std::filesystem::path&) {},
                                  [this] { calls.push_back("quit"); }};
};

// Where the tray shows the icon on the screen: the tray window holds our one icon. Qt's
// own answer for an XEmbed icon is its place inside the tray.
QRect trayIconOnScreen() {
  QProcess search;
  search.start(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")});
  search.waitForFinished(3000);
  const QStringList ids =
      QString::fromUtf8(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const QString& id : ids) {
    QProcess geometry;
    geometry.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    geometry.waitForFinished(3000);
    QMap<QString, int> values;
    for (const QString& line : QString::fromUtf8(geometry.readAllStandardOutput()).split(QLatin1Char('\n'))) {
      const auto parts = line.split(QLatin1Char('='));
      if (parts.size() == 2) values[parts[0]] = parts[1].toInt();
    }
    const QRect frame(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                      values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
    if (frame.width() >= 16 && frame.height() >= 16) return frame;
  }
  return {};
}

QPoint centreOf(const QRect&) {
  return trayIconOnScreen().center();
}

TEST(TrayOnDisplayTest, TheIconIsEmbeddedAndAClickOpensAndClosesThePanel) {
  TrayFixture fixture;
  ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "no tray host on the display";
  ASSERT_TRUE(waitFor([&] { return fixture.controller.trayIcon().geometry().isValid(); }));
  const QRect icon = trayIconOnScreen();
  ASSERT_GE(icon.width(), 16);

  clickAt(centreOf(icon));
  const bool opened = waitFor([&] { return fixture.controller.panel().isOpen(); });
  VorellTest::serveEvents(400);
  // The press on the icon closes the panel as a press outside it; the icon's own click,
  // which follows within a quarter second, must not open it again.
  clickAt(centreOf(icon));
  VorellTest::serveEvents(600);
  const bool stayedClosed = !fixture.controller.panel().isOpen();
  clickAt(centreOf(icon));
  const bool reopened = waitFor([&] { return fixture.controller.panel().isOpen(); });
  const QRect sheet = fixture.controller.panel().sheet()->frameGeometry();

  EXPECT_TRUE(opened);
  EXPECT_TRUE(stayedClosed);
  EXPECT_TRUE(reopened);
  // The panel hangs from the icon and stays on the screen.
  EXPECT_GE(sheet.top() + 44, icon.bottom());
  EXPECT_LE(sheet.right() - 44, 1920);
}

TEST(TrayOnDisplayTest, APressElsewhereClosesThePanelAndAButtonPerformsItsCommand) {
  TrayFixture fixture;
  ASSERT_TRUE(waitFor([&] { return fixture.controller.trayIcon().geometry().isValid(); }));
  const QRect icon = fixture.controller.trayIcon().geometry();

  clickAt(centreOf(icon));
  ASSERT_TRUE(waitFor([&] { return fixture.controller.panel().isOpen(); }));
  VorellTest::serveEvents(400);
  clickAt(QPoint(200, 700));
  const bool closedByPressElsewhere = waitFor([&] { return !fixture.controller.panel().isOpen(); });
  VorellTest::serveEvents(400);
  clickAt(centreOf(icon));
  ASSERT_TRUE(waitFor([&] { return fixture.controller.panel().isOpen(); }));
  VorellTest::serveEvents(300);
  GlassButton* library = fixture.controller.panel().buttonsByCommand().at(Command::library);
  clickAt(library->mapToGlobal(library->rect().center()));
  const bool performed = waitFor([&] { return !fixture.calls.empty(); });

  EXPECT_TRUE(closedByPressElsewhere);
  EXPECT_TRUE(performed);
  EXPECT_EQ(fixture.calls, (std::vector<std::string>{"library"}));
  EXPECT_FALSE(fixture.controller.panel().isOpen());
}

TEST(TrayOnDisplayTest, QuitVorellClosesThePanelAndAsksToQuit) {
  TrayFixture fixture;
  ASSERT_TRUE(waitFor([&] { return fixture.controller.trayIcon().geometry().isValid(); }));
  clickAt(centreOf(fixture.controller.trayIcon().geometry()));
  ASSERT_TRUE(waitFor([&] { return fixture.controller.panel().isOpen(); }));
  VorellTest::serveEvents(300);

  SymbolButton* quit = fixture.controller.panel().quitButton();
  clickAt(quit->mapToGlobal(quit->rect().center()));
  const bool asked = waitFor([&] { return !fixture.calls.empty(); });

  EXPECT_TRUE(asked);
  EXPECT_EQ(fixture.calls, (std::vector<std::string>{"quit"}));
  EXPECT_FALSE(fixture.controller.panel().isOpen());
}

}  // namespace
