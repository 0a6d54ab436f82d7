#include "VorellApp/Editor/EditorWindowController.h"

#include "VorellApp/Interface/GlassButton.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/PlainPicture.h"
#include "tests/Support/ReviewFolder.h"
#include "tests/Support/TemporaryFolder.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

// The window as a user sees it with each tool chosen, in both looks and two languages.
TEST(EditorWindowReview, WritesPicturesOfTheWindowWithEachToolForReviewByEye) {
  const QDir reviews = VorellTest::reviewFolder(QStringLiteral("editor-window-review"));
  VorellTest::TemporaryFolder folder;
  VorellTest::TemporaryFolder settingsFolder;
  const auto media = folder / "2026-01-02 03.04.05.png";
  ASSERT_TRUE(VorellTest::patternPicture({1200, 760}).save(QString::fromStdString(media.string()), "PNG"));
  const std::vector<SharedAnnotation> marks{
      SharedAnnotation(Annotation(Annotation::Arrow{{100, 100}, {400, 300}}, AnnotationStyle::standard())),
      SharedAnnotation(Annotation(Annotation::Step{{600, 200}}, AnnotationStyle::standard()))};
  ASSERT_FALSE(AnnotationStorage::write(marks, std::nullopt, media));
  CaptureStore store(folder.path());
  SettingsStore settings(std::make_shared<Defaults>(settingsFolder.path(), "app.vorell.Vorell"));

  for (const InterfaceLanguage language :
       {InterfaceLanguage(InterfaceLanguage::english), InterfaceLanguage(InterfaceLanguage::japanese)}) {
    const InterfaceLanguageOverride speaking(language);
    for (bool dark : {false, true}) {
      setDesktopAppearance(DesktopAppearance{dark, false});
      std::optional<EditorWindowController::LoadFailure> failure;
      EditorWindowController editor(media, store, settings, nullptr, failure);
      ASSERT_FALSE(failure);
      editor.window()->resize(static_cast<int>(std::max(1280.0, editor.minimumContentWidth())), 820);
      editor.present(false);
      QApplication::processEvents();
      for (CanvasTool tool : EditorToolBar::barTools) {
        editor.toolBar().toolButton(tool)->click();
        QApplication::processEvents();
        const QImage picture = editor.window()->grab().toImage();
        const QString name =
            QStringLiteral("editor-%1-%2-%3.png")
                .arg(QString::fromStdString(language.code()), dark ? QStringLiteral("dark") : QStringLiteral("light"),
                     QString::fromLatin1(canvasToolCaseName(tool)));
        ASSERT_TRUE(picture.save(reviews.filePath(name))) << name.toStdString();
        // Every control of the bar fits inside the window.
        EXPECT_LE(editor.toolBar().view()->minimumSizeHint().width(), editor.window()->width()) << name.toStdString();
      }
      editor.window()->hide();
    }
  }
  setDesktopAppearance(DesktopAppearance{});
}

}  // namespace
