/*
 * Takes an editor on a real display through one departure that is called off. A capture is edited
 * while its folder's listing fails, a second capture is opened over it, and the prompt that comes
 * up is answered by a pointer click on its stay button. The center shows the window and starts the
 * departure, while the document holds the edit. The listing has to fail before the edit is
 * applied, and the edit has to be unkept before the second capture is opened.
 */
#include "VorellApp/Editor/EditorCenter.h"
#include "VorellApp/Editor/EditorLeavePrompt.h"
#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/SwitchableListing.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/X11TestUser.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"

#include <QDialog>
#include <QPointer>
#include <QImage>

#include <gtest/gtest.h>

using namespace Vorell;
namespace Pointer = VorellTest::X11TestPointer;

namespace {

// A generous limit for a broken run, not a measure of speed.
constexpr int patience = 10000;

// The ASSERT macros return from the function they stand in, so this helper must return void. A
// failed save marks the test as failed but ends just the helper.
void savePicture(const std::filesystem::path& path, QColor color) {
  QImage picture(480, 320, QImage::Format_RGB32);
  picture.fill(color);
  ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
}

TEST(LeavePromptOnScreen, OpeningAnotherCaptureOverUnkeptEditsAsksAndStayKeepsThemOnShow) {
  const InterfaceLanguageOverride language(InterfaceLanguage::english);
  // Declared ahead of the center and the document because the held files get its address: locals
  // are destroyed in reverse order, so it outlives both.
  VorellTest::SwitchableListing listing;
  VorellTest::TemporaryFolder folder;
  VorellTest::TemporaryFolder settingsFolder;
  const auto first = folder / "2026-01-02 03.04.05.png";
  const auto second = folder / "2026-01-02 03.04.06.png";
  savePicture(first, QColor(60, 140, 220));
  savePicture(second, QColor(230, 200, 70));
  CaptureStore store(folder.path());
  SettingsStore settings(std::make_shared<Vorell::Defaults>(settingsFolder.path(), "app.vorell.Vorell"));
  EditorCenter center(store, settings);

  // The first capture's folder cannot be checked while it is edited: the edit stays on screen only.
  auto opened = EditorDocument::open(HeldCaptureFiles(first, {&FileCalls::system(), &listing}));
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<EditorDocument>>(opened));
  auto document = std::get<std::shared_ptr<EditorDocument>>(opened);
  center.open(first, document);
  ASSERT_TRUE(center.editor());
  EditorWindowController& editor = *center.editor();
  ASSERT_TRUE(VorellTest::waitUntil([&] { return editor.window()->isVisible(); }, patience));
  // Switched after the document is open and its window visible, so that the failure meets the edit
  // and not the opening.
  listing.failing = true;
  const SharedAnnotation mark = Annotation(Annotation::Rectangle{{40, 40, 200, 120}}, AnnotationStyle::standard());
  document->apply(PictureEdit{{mark}, std::nullopt});
  ASSERT_TRUE(document->hasUnkeptChanges());
  // A copy, not a reference, so the comparison at the end would notice a change made while the
  // prompt was up.
  const PictureEdit shown = document->history().current;

  center.open(second);
  // The prompt's dialog goes once it is answered, so it is watched through a guarded pointer.
  QPointer<QDialog> prompt;
  ASSERT_TRUE(VorellTest::waitUntil(
      [&] {
        prompt = editor.window()->findChild<QDialog*>(QStringLiteral("leavePrompt"));
        return prompt && prompt->isVisible();
      },
      patience));
  EXPECT_TRUE(center.hasOpenLeavePrompt());
  EXPECT_EQ(prompt->windowModality(), Qt::WindowModal);
  EXPECT_GE(prompt->width(), EditorLeavePrompt::leastWidth);
  auto* stay = prompt->findChild<GlassButton*>(QStringLiteral("leavePromptStay"));
  ASSERT_NE(stay, nullptr);
  VorellTest::settle();

  VorellTest::X11TestClient user;
  // The X pointer works in screen coordinates, so the button's centre is mapped out of its own;
  // the settling before this lets the prompt reach its final place first.
  const QPoint target = stay->glass()->mapToGlobal(stay->glass()->rect().center());
  Pointer::moveTo(user, target.x(), target.y());
  VorellTest::settle();
  Pointer::press(user);
  Pointer::release(user);

  // Either outcome counts as answered: a deleted dialog turns the guarded pointer null, a dialog
  // kept alive is merely hidden.
  EXPECT_TRUE(VorellTest::waitUntil([&] { return !prompt || !prompt->isVisible(); }, patience));
  EXPECT_FALSE(center.hasOpenLeavePrompt());
  EXPECT_EQ(editor.currentURL(), first);
  EXPECT_EQ(editor.document(), document);
  EXPECT_EQ(document->history().current, shown);
  EXPECT_TRUE(document->hasUnkeptChanges());
  EXPECT_FALSE(editor.leaving().hasPendingDeparture());
  editor.window()->close();
  VorellTest::settle();
}

}  // namespace
