/*
 * Draws the command panel, the tray icons and the launcher bar without a screen review by hand
 * being needed to pass: the pictures are saved as PNG files to look at, and the checks ask for a
 * least share of drawn pixels. Panel and bar are built anew after the appearance and settings are
 * set, rendered alone, laid on a plain backdrop and measured. The desktop appearance is shared by
 * the process, so the fixture resets it after each test.
 */
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellApp/KitTestSupport.h"
#include "VorellApp/Interface/Glass.h"
#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellApp/Shell/CommandPanel.h"
#include "VorellApp/Shell/LauncherBar.h"
#include "VorellApp/Shell/StatusMenuController.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/FakeGlobalKeys.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

// The picture on a backdrop like a desktop's, so the glass shows as it would.
QImage onBackdrop(const QImage& picture, bool dark) {
  QImage shown(picture.size(), QImage::Format_ARGB32_Premultiplied);
  // inkedShare compares with these same two colours exactly, so a change here has to be made there
  // too.
  shown.fill(dark ? QColor(40, 44, 52) : QColor(226, 232, 240));
  QPainter painter(&shown);
  painter.drawImage(0, 0, picture);
  return shown;
}

// Share of pixels that differ from the backdrop: the content must show.
double inkedShare(const QImage& picture, bool dark) {
  // rgb() gives an opaque value, which matches the backdrop's pixels as they are also opaque. A
  // pixel tinted by a translucent part counts as drawn.
  const QRgb backdrop = (dark ? QColor(40, 44, 52) : QColor(226, 232, 240)).rgb();
  int inked = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) inked += picture.pixel(x, y) != backdrop ? 1 : 0;
  }
  // An empty picture divides zero by zero. The result is not a number, and the callers' EXPECT_GT
  // fails on it.
  return static_cast<double>(inked) / (picture.width() * picture.height());
}

class ShellReviewTest : public ::testing::Test {
protected:
  void TearDown() override { setDesktopAppearance({}); }
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  // Comes before the settings and the store, which both take their paths from it while being
  // built.
  VorellTest::TemporaryFolder folder;
  SettingsStore settings{std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell")};
  CaptureStore store{folder.path() / "captures"};
  QDir review = VorellTest::reviewFolder(QStringLiteral("shell-review"));
};

TEST_F(ShellReviewTest, WritesThePanelInLightAndDark) {
  for (bool dark : {false, true}) {
    // Set before the panel is made, so that it is built in this appearance.
    setDesktopAppearance({dark, false});
    CommandPanel panel(
        store, settings, [](Command) {}, [](const std::filesystem::path&) {}, [] {});
    // The panel is never shown, so it has to be sized to its content by hand before it is
    // rendered.
    panel.sheet()->adjustSize();

    const QImage picture = onBackdrop(VorellTest::renderedAlone(panel.sheet()), dark);

    EXPECT_GT(picture.width(), 300);
    EXPECT_GT(inkedShare(picture, dark), 0.2);
    picture.save(
        review.filePath(dark ? QStringLiteral("command-panel-dark.png") : QStringLiteral("command-panel-light.png")));
  }
}

TEST_F(ShellReviewTest, WritesTheTrayIconsAtTheirSizes) {
  for (int size : {16, 22, 32}) {
    for (PanelShade shade : {PanelShade::light, PanelShade::dark}) {
      const bool dark = shade == PanelShade::dark;
      // Three icons side by side with 2 pixels around and between them. At size 16 they start at
      // 2, 20 and 38, the last ends at 54, and the sheet is 56 by 20.
      QImage sheet(size * 3 + 8, size + 4, QImage::Format_ARGB32_Premultiplied);
      sheet.fill(dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
      QPainter painter(&sheet);
      int x = 2;
      for (const QIcon& icon :
           {StatusMenuController::statusImage(shade), StatusMenuController::countdownImage(3, shade),
            StatusMenuController::recordingImage()}) {
        // The ratio of 1.0 keeps the pixmap at the asked number of pixels, whatever the screen's
        // scale.
        painter.drawPixmap(x, 2, icon.pixmap(QSize(size, size), 1.0));
        x += size + 2;
      }
      // Drawing has to be finished before the image is read and saved.
      painter.end();

      EXPECT_GT(inkedShare(sheet, dark), 0.05) << size;
      sheet.save(review.filePath(QStringLiteral("tray-icons-%1-%2.png").arg(size).arg(dark ? "dark" : "light")));
    }
  }
}

TEST_F(ShellReviewTest, WritesTheBarOpenAndFoldedWithAndWithoutCaptions) {
  for (bool dark : {false, true}) {
    setDesktopAppearance({dark, false});
    for (bool labels : {true, false}) {
      for (bool folded : {false, true}) {
        // Both settings are stored before the bar is built, and each round makes a new bar. The
        // three loops give eight pictures, such as "launcher-folded-plain-dark.png".
        settings.setLauncherShowsLabels(labels);
        settings.setLauncherIsFolded(folded);
        LauncherBar bar(settings);
        bar.refresh();

        const QImage picture = onBackdrop(VorellTest::renderedAlone(bar.panel()), dark);

        EXPECT_GT(inkedShare(picture, dark), 0.2);
        picture.save(review.filePath(QStringLiteral("launcher-%1-%2-%3.png")
                                         .arg(folded ? "folded" : "open")
                                         .arg(labels ? "captions" : "plain")
                                         .arg(dark ? "dark" : "light")));
      }
    }
  }
}

}  // namespace
