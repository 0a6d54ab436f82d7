/*
 * Renders the real editor window into PNG files for a person to look at, with a few automatic
 * checks along the way. Each combination gets a controller of its own, built after the language,
 * and where it matters the look, has been set. The window is then sized, presented and given time
 * to handle its events before it is grabbed. Later steps click tools or open menus in that same
 * window, and one file is saved per step.
 */
#include "VorellApp/Editor/EditorWindowController.h"

#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Shell/MainMenu.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/PlainPicture.h"
#include "tests/Support/ReviewFolder.h"
#include "tests/Support/TemporaryFolder.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Vorell;

namespace {

// A capture to show, and the settings of a first start.
class EditorWindowReview : public ::testing::Test {
protected:
  // The picture is saved here rather than in a constructor so that ASSERT can be used: a fatal
  // failure in SetUp keeps gtest from running the test body on a missing picture.
  void SetUp() override {
    ASSERT_TRUE(VorellTest::patternPicture({1200, 760}).save(QString::fromStdString(media.string()), "PNG"));
  }

  VorellTest::TemporaryFolder folder;
  VorellTest::TemporaryFolder settingsFolder;
  // Needs folder to be constructed already, so it has to stay below it.
  const std::filesystem::path media = folder / "2026-01-02 03.04.05.png";
  CaptureStore store{folder.path()};
  SettingsStore settings{std::make_shared<Defaults>(settingsFolder.path(), "app.vorell.Vorell")};
};

// The window as a user sees it with each tool chosen, in both looks and two languages.
TEST_F(EditorWindowReview, WritesPicturesOfTheWindowWithEachToolForReviewByEye) {
  const QDir reviews = VorellTest::reviewFolder(QStringLiteral("editor-window-review"));
  const std::vector<SharedAnnotation> marks{
      SharedAnnotation(Annotation(Annotation::Arrow{{100, 100}, {400, 300}}, AnnotationStyle::standard())),
      SharedAnnotation(Annotation(Annotation::Step{{600, 200}}, AnnotationStyle::standard()))};
  // The result is empty on success, hence ASSERT_FALSE. Writing comes before any window is built,
  // so every controller below loads the same two marks, and nullopt leaves the picture uncropped.
  ASSERT_FALSE(AnnotationStorage::write(marks, std::nullopt, media));

  for (const InterfaceLanguage language :
       {InterfaceLanguage(InterfaceLanguage::english), InterfaceLanguage(InterfaceLanguage::japanese)}) {
    // Declared outside the controller's scope, so the window is built, used and destroyed while
    // this language is in force. Two languages by two looks make four windows, each giving one
    // picture per bar tool.
    const InterfaceLanguageOverride speaking(language);
    for (bool dark : {false, true}) {
      // Set before the controller exists, so the window is built in this look from the start and
      // needs no refresh of its colours.
      setDesktopAppearance(DesktopAppearance{dark, false});
      std::optional<EditorWindowController::LoadFailure> failure;
      EditorWindowController editor(media, store, settings, nullptr, failure);
      ASSERT_FALSE(failure);
      // 1280 unless the bar needs more: a minimum of 1100 gives 1280, one of 1400 gives 1400. Tool
      // names and labels differ in length between languages, so the minimum is asked of each
      // window.
      editor.window()->resize(static_cast<int>(std::max(1280.0, editor.minimumContentWidth())), 820);
      editor.present(false);
      QApplication::processEvents();
      for (CanvasTool tool : EditorToolBar::barTools) {
        // A click takes the route a user's choice takes. The events after it let the bar settle on
        // the controls of the new tool before the window is grabbed.
        editor.toolBar().toolButton(tool)->click();
        QApplication::processEvents();
        const QImage picture = editor.window()->grab().toImage();
        // Language, look and tool all go into the name, so no picture of this run overwrites
        // another.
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
  // The look set in the loop outlasts the windows, so the default is put back for whatever runs
  // next in this process.
  setDesktopAppearance(DesktopAppearance{});
}

// The window in each language with its menus opened one by one, as the menu bar opens them.
TEST_F(EditorWindowReview, WritesPicturesOfEachMenuOpenInEveryLanguageForReviewByEye) {
  const QDir reviews = VorellTest::reviewFolder(QStringLiteral("interface-kit-review"));

  for (const InterfaceLanguage language : InterfaceLanguage::allCases()) {
    const InterfaceLanguageOverride speaking(language);
    std::optional<EditorWindowController::LoadFailure> failure;
    EditorWindowController editor(media, store, settings, nullptr, failure);
    ASSERT_FALSE(failure);
    // The menus have to be in the window before the commands can adopt its menu bar, so these two
    // calls keep this order.
    installMainMenu(editor.window(), settings, {});
    editor.commands().adoptMenuBar();
    editor.window()->resize(static_cast<int>(std::max(1280.0, editor.minimumContentWidth())), 820);
    editor.present(false);
    QApplication::processEvents();
    QMenuBar* bar = editor.window()->menuBar();
    for (QAction* title : bar->actions()) {
      // Making a title active opens its menu as a popup. The events are run before the visibility
      // check and the grab, so the menu is on screen by then.
      bar->setActiveAction(title);
      QApplication::processEvents();
      QMenu* menu = title->menu();
      ASSERT_TRUE(menu->isVisible()) << title->text().toStdString();
      // The open menu is a window of its own: it is drawn where it stands over the editor.
      QImage picture = editor.window()->grab().toImage();
      QPainter painter(&picture);
      // A popup's position is in screen coordinates, so it is mapped into the window first. With
      // the window at (100, 50) and the menu at (140, 80), the menu is painted at (40, 30).
      painter.drawPixmap(editor.window()->mapFromGlobal(menu->pos()), menu->grab());
      // The painter has to let go of the image before it is saved.
      painter.end();
      menu->hide();
      // section takes everything after the first dot, so an object name "a.b" contributes "b". The
      // title is not used, as it is text shown to the user.
      const QString name =
          QStringLiteral("editor-menu-%1-%2.png")
              .arg(QString::fromStdString(language.code()), menu->objectName().section(QLatin1Char('.'), 1));
      ASSERT_TRUE(picture.save(reviews.filePath(name))) << name.toStdString();
    }
    editor.window()->hide();
  }
}

}  // namespace
