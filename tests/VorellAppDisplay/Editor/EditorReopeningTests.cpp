#include "VorellApp/Editor/EditorCenter.h"
#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

// A generous limit for a broken run, not a measure of speed.
constexpr int reopeningPatience = 10000;

struct EditorStage {
  EditorStage() {
    QImage picture(480, 320, QImage::Format_RGB32);
    picture.fill(QColor(60, 140, 220));
    EXPECT_TRUE(picture.save(QString::fromStdString(capture.string()), "PNG"));
  }

  // The editor window of center showing the capture, once the window manager has framed it;
  // none when it does not show.
  QWidget* openShown(EditorCenter& center) const {
    center.open(capture);
    if (!center.editor()) return nullptr;
    QWidget* window = center.editor()->window();
    if (!VorellTest::waitUntil([&] { return VorellTest::isFramed(*window); }, reopeningPatience)) return nullptr;
    return window;
  }

  const InterfaceLanguageOverride language{InterfaceLanguage::english};
  VorellTest::TemporaryFolder folder;
  VorellTest::TemporaryFolder settingsFolder;
  const std::filesystem::path capture = folder / "2026-01-02 03.04.05.png";
  CaptureStore store{folder.path()};
  SettingsStore settings{std::make_shared<Vorell::Defaults>(settingsFolder.path(), "app.vorell.Vorell")};
};

// Where the user left the window is kept for the next one, as the window manager shows it:
// a frame stored by its inside would come back a title bar's height lower each time.
TEST(EditorReopening, ANewEditorWindowComesBackWhereTheLastOnesFrameWas) {
  EditorStage stage;
  QPoint left;
  {
    EditorCenter center(stage.store, stage.settings);
    QWidget* window = stage.openShown(center);
    ASSERT_TRUE(window);
    const QPoint moved = window->frameGeometry().topLeft() + QPoint(37, 29);
    window->move(moved);
    // Where the window manager put the frame.
    ASSERT_TRUE(VorellTest::waitUntil(
        [&] { return VorellTest::isFramed(*window) && window->frameGeometry().topLeft() == moved; },
        reopeningPatience));
    left = window->frameGeometry().topLeft();
    window->close();
  }

  for (int round = 1; round <= 2; ++round) {
    EditorCenter center(stage.store, stage.settings);
    QWidget* window = stage.openShown(center);
    ASSERT_TRUE(window) << round;

    EXPECT_EQ(window->frameGeometry().topLeft(), left) << round;
    window->close();
  }
}

// A closed editor gives up its native window; the new one must come back where the user left
// the old one, frame and all, however often it is closed.
TEST(EditorReopening, AClosedEditorComesBackWhereItsFrameWas) {
  EditorStage stage;
  EditorCenter center(stage.store, stage.settings);
  QWidget* window = stage.openShown(center);
  ASSERT_TRUE(window);
  const QPoint placed = windowFrame(*window).topLeft();

  for (int round = 1; round <= 2; ++round) {
    window->close();
    ASSERT_FALSE(window->isVisible()) << round;
    ASSERT_TRUE(center.showEditor()) << round;
    ASSERT_EQ(center.editor()->window(), window) << round;
    ASSERT_TRUE(VorellTest::waitUntil([&] { return VorellTest::isFramed(*window); }, reopeningPatience)) << round;

    EXPECT_EQ(windowFrame(*window).topLeft(), placed) << round;
  }
}

}  // namespace
