/*
 * Drives a whole editor window through its own widgets and checks the canvas model, the bar and
 * the files on disk. The fixture saves a 400 by 300 picture with one arrow, and each window a test
 * opens shares the same store and settings, so a later window sees what an earlier one left.
 * Clicks and synthetic pointer events go in at the widgets, and the outcome is read back from the
 * sidecar through AnnotationStorage. Further tests cover locked pictures, failed loads, state
 * carried between windows, the kept window frame and a change of the desktop's look.
 */
#include "VorellApp/Editor/EditorWindowController.h"

#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Editor/EditorZoom.h"
#include "VorellApp/Editor/ZoomingScrollView.h"
#include "VorellApp/Interface/ColorRow.h"
#include "VorellApp/Interface/ColorSwatch.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/Popover.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Document/EditorNotice.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/StalledLockHolder.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

using namespace Vorell;
using VorellTest::TemporaryFolder;

namespace {

// The stream is a temporary, so the file is flushed and closed by the end of the statement and can
// be read at once. An existing file is replaced, which lets a test swap out the fixture's sidecar.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// ASSERT leaves only this helper when saving fails; the caller goes on, with the failure recorded.
void savePicture(const std::filesystem::path& path, int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(QColor(40, 120, 200));
  ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
}

// Delivered synchronously: the widget's handler has finished when this returns, so callers need no
// event loop. held is the state after the event, which is why a press includes its own button and
// a release does not.
void send(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, at, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

// The pointer passes through four points, the last being the goal: from (200, 150) to (320, 240)
// it visits (230, 172.5), (260, 195), (290, 217.5) and (320, 240). Qt reports moves with no button
// of their own, the one kept down appearing among the held buttons.
void dragOn(QWidget* widget, QPointF from, QPointF to) {
  send(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  for (int step = 1; step <= 4; ++step) {
    send(widget, QEvent::MouseMove, from + (to - from) * step / 4.0, Qt::NoButton, Qt::LeftButton);
  }
  send(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Starts each test with one picture that already has one arrow in its sidecar. A new mark
// therefore makes two, and undoing it leaves one.
class EditorWindowTest : public ::testing::Test {
protected:
  // An empty result from write means success. The sidecar is on disk before any window opens, so
  // opening loads the arrow.
  EditorWindowTest() {
    savePicture(media, 400, 300);
    const Annotation arrow(Annotation::Arrow{{20, 20}, {120, 80}}, AnnotationStyle::standard());
    const std::vector<SharedAnnotation> marks{SharedAnnotation(arrow)};
    EXPECT_FALSE(AnnotationStorage::write(marks, std::nullopt, media));
  }

  // Takes the path so that tests can open other pictures against the same store and settings. A
  // load failure is recorded and returned as null, so callers assert the pointer.
  std::unique_ptr<EditorWindowController> open(const std::filesystem::path& url) {
    std::optional<EditorWindowController::LoadFailure> failure;
    auto window = std::make_unique<EditorWindowController>(url, store, settings, nullptr, failure);
    if (failure) {
      ADD_FAILURE() << failureText(*failure);
      return nullptr;
    }
    return window;
  }

  TemporaryFolder folder;
  TemporaryFolder settingsFolder;
  // Built from folder, so it must be declared after it.
  std::filesystem::path media = folder / "2026-01-02 03.04.05.png";
  CaptureStore store{folder.path()};
  // Lives as long as the test rather than one window, which is how a frame left by one window
  // reaches the next. It has a folder apart from the captures.
  SettingsStore settings{std::make_shared<Vorell::Defaults>(settingsFolder.path(), "app.vorell.Vorell")};
};

TEST_F(EditorWindowTest, OpensACaptureWithItsMarksAndTheBarOfTenTools) {
  auto editor = open(media);

  ASSERT_TRUE(editor);
  ASSERT_TRUE(editor->canvas());
  EXPECT_EQ(editor->canvas()->model().shown().size(), 1u);
  // The scroll view holds the picture's frame, not the canvas itself, so code looking for its
  // document view gets the frame.
  EXPECT_EQ(editor->scrollView()->documentView(), editor->shown().pictureFrame());
  EXPECT_EQ(editor->window()->windowTitle(), QStringLiteral("2026-01-02 03.04.05.png"));
  EXPECT_EQ(editor->readoutStrip().readout()->text(), QStringLiteral("400 × 300 px"));
  for (CanvasTool tool : EditorToolBar::barTools) {
    GlassButton* button = editor->toolBar().toolButton(tool);
    ASSERT_TRUE(button) << canvasToolCaseName(tool);
    EXPECT_TRUE(button->isEnabled());
    // Looks the button up by object name as well and expects the very same widget, which ties the
    // name pattern to toolButton.
    EXPECT_EQ(editor->window()->findChild<GlassButton*>(QStringLiteral("vorell.editor.tool.") +
                                                        QString::fromLatin1(canvasToolCaseName(tool))),
              button);
  }
  EXPECT_EQ(editor->toolBar().toolButton(CanvasTool::eraser), nullptr);
  EXPECT_EQ(editor->window()->minimumHeight(), 400);
  // At its narrowest the window still holds the whole bar, its end folded away.
  editor->window()->resize(editor->window()->minimumWidth(), 500);
  // The window has not been shown, and Qt puts off the resize event of a hidden widget until it
  // is. The layout is therefore asked for directly.
  editor->relayout();
  EXPECT_LE(editor->toolBar().view()->minimumSizeHint().width(), editor->window()->minimumWidth());
  EXPECT_GT(editor->toolBar().foldedCount(), 0);
}

// The kinds go video, picture, video and the widths wide, narrowest, 1000, so the bar is also
// checked after changing back. Buttons hidden or folded in one round must return in a later one
// that has room for them.
TEST_F(EditorWindowTest, AtAnyWidthTheBarFitsAndShowsOnlyTheButtonsOfWhatIsOnShow) {
  auto editor = open(media);
  ASSERT_TRUE(editor);
  editor->window()->show();
  EditorToolBar& bar = editor->toolBar();
  // Asks the button's glass, since that is the piece the bar hides. A button that is not found
  // counts as not shown.
  const auto shownButton = [&](const char* name) {
    auto* button = editor->window()->findChild<GlassButton*>(QString::fromLatin1(name));
    return button != nullptr && button->glass()->isVisibleTo(editor->window());
  };

  for (bool video : {true, false, true}) {
    // Switches the bar's controls alone; the picture stays loaded, so no video file is needed.
    editor->showVideoControls(video);
    for (int width : {1500, editor->window()->minimumWidth(), 1000}) {
      editor->window()->resize(width, 500);
      QCoreApplication::processEvents();
      SCOPED_TRACE(std::to_string(width) + (video ? " video" : " picture"));
      EXPECT_LE(bar.view()->minimumSizeHint().width(), width);
      // The picture's Copy and Save As belong to the picture alone, folded or not.
      EXPECT_EQ(shownButton("vorell.editor.copy"), !video && bar.foldedCount() < 4);
      // Save As folds one step before Copy. With three pieces folded Copy is still on show and
      // Save As is not; with four both are gone.
      EXPECT_EQ(shownButton("vorell.editor.saveAs"), !video && bar.foldedCount() < 3);
      EXPECT_EQ(shownButton("vorell.editor.copyFile"), video);
    }
  }
}

// Follows one mark all the way: tool button, pointer drag, model, sidecar, then undo. The sidecar
// is read straight after each step without running events, so an edit has to be on disk by the
// time its handler returns.
TEST_F(EditorWindowTest, AnArrowDrawnWithTheArrowToolIsKeptInTheSidecar) {
  auto editor = open(media);
  ASSERT_TRUE(editor);
  editor->window()->resize(1200, 800);
  // At zoom 1 a point on the canvas widget equals a point in the picture, so the drag's numbers
  // can be compared with the stored arrow directly.
  editor->zoom().setZoom(1);

  editor->toolBar().toolButton(CanvasTool::arrow)->click();
  ASSERT_EQ(editor->canvas()->model().tool(), CanvasTool::arrow);
  dragOn(editor->canvas(), QPointF(200, 150), QPointF(320, 240));

  const PictureEdit onDisk = AnnotationStorage::edit(media);
  ASSERT_EQ(onDisk.annotations.size(), 2u);
  // New marks go to the end, so the last one is the arrow just drawn and the first is the
  // fixture's.
  const auto* drawn = std::get_if<Annotation::Arrow>(&onDisk.annotations.back()->shape());
  ASSERT_TRUE(drawn);
  EXPECT_NEAR(drawn->from.x, 200, 1);
  EXPECT_NEAR(drawn->to.y, 240, 1);
  EXPECT_EQ(editor->canvas()->model().shown().size(), 2u);
  EXPECT_TRUE(editor->toolBar().undoButton()->isEnabled());

  editor->toolBar().undoButton()->click();

  // Undo has to reach the sidecar too, not just the canvas: the file is back to the fixture's
  // single arrow.
  EXPECT_EQ(AnnotationStorage::edit(media).annotations.size(), 1u);
  EXPECT_TRUE(editor->toolBar().redoButton()->isEnabled());
}

// Another program stalled while it holds the folder's lock never stalls the editor: the mark
// stays on show, held, the main thread goes on, and the mark is kept once the lock is let go.
TEST_F(EditorWindowTest, AMarkDrawnWhileAStalledProgramHoldsTheFolderIsKeptWhenItLetsGo) {
  // The notice is compared with its English text at the end.
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  std::vector<EditorNotice> notices;
  // Collects notices instead of showing them. The callback refers to a local vector, so it must be
  // taken out before that vector is gone.
  EditorNotice::setShower([&notices](const EditorNotice& notice) { notices.push_back(notice); });
  // Resets the callback on every way out, a failed ASSERT included. Locals are destroyed in
  // reverse order, so the editor goes first, then the callback, then the vector it writes to.
  struct ShowerReset {
    ~ShowerReset() { EditorNotice::setShower(nullptr); }
  } showerReset;
  auto editor = open(media);
  ASSERT_TRUE(editor);
  editor->window()->resize(1200, 800);
  editor->zoom().setZoom(1);
  editor->toolBar().toolButton(CanvasTool::arrow)->click();
  // Taken after the window has opened and the tool is chosen, so the drawing is the step that
  // meets the lock.
  const VorellTest::StalledLockHolder otherProgram(folder.path());
  ASSERT_TRUE(otherProgram.holds());
  // A main-thread clock that lets the other program go on only after it ticked a few times.
  int ticks = 0;
  QTimer clock;
  clock.setInterval(5);
  QObject::connect(&clock, &QTimer::timeout, [&] {
    // Equality rather than at least, so the other program is released once. At 5 ms a tick this
    // takes 25 ms or more of a running event loop. If the editor waited for the lock on the main
    // thread, the timer could not fire and the lock would not be let go this way.
    if (++ticks == 5) otherProgram.goOn();
  });
  clock.start();

  dragOn(editor->canvas(), QPointF(200, 150), QPointF(320, 240));
  // Both counts are taken right after the drag, before the clock has had a chance to release the
  // lock: two marks on show, still one on disk.
  const auto shownWhileHeld = editor->canvas()->model().shown().size();
  const auto keptWhileHeld = AnnotationStorage::edit(media).annotations.size();
  // The clock ticks only while events are handled, so the waiting here is also what lets the other
  // program go on.
  const bool kept = VorellTest::eventually([&] { return AnnotationStorage::edit(media).annotations.size() == 2; });

  EXPECT_EQ(shownWhileHeld, 2u);
  EXPECT_EQ(keptWhileHeld, 1u);
  EXPECT_TRUE(kept);
  EXPECT_GE(ticks, 5);
  // One notice for the whole wait: repeated attempts to write must not tell the user again.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text,
            "Another program is writing in this folder. Your change stays here and is kept as soon "
            "as that program is done");
  EXPECT_EQ(editor->canvas()->model().shown().size(), 2u);
}

// The canvas sits in a frame the scroll view sizes at the zoom; it must draw the whole
// picture into that frame and map the pointer at the same zoom.
TEST_F(EditorWindowTest, AtAnyZoomTheCanvasShowsTheWholePictureAndMarksLandWhereDrawn) {
  QImage picture(400, 300, QImage::Format_RGB32);
  picture.fill(QColor(40, 120, 200));
  picture.setPixelColor(399, 299, QColor(230, 30, 30));
  // Paints the bottom right 40 by 30 pixels red. A canvas that drew only part of the picture, or
  // drew it at the wrong scale, would show blue there.
  for (int y = 270; y < 300; ++y) {
    for (int x = 360; x < 400; ++x) picture.setPixelColor(x, y, QColor(230, 30, 30));
  }

  int second = 10;
  for (const double zoom : {0.5, 0.75, 2.0}) {
    // A capture of its own each time, so the arrows drawn before are not in the way.
    const std::filesystem::path shot = folder / ("2026-01-02 03.04." + std::to_string(second++) + ".png");
    ASSERT_TRUE(picture.save(QString::fromStdString(shot.string()), "PNG"));
    auto editor = open(shot);
    ASSERT_TRUE(editor);
    editor->window()->resize(1200, 800);
    editor->zoom().setZoom(zoom);
    CanvasView* canvas = editor->canvas();

    EXPECT_DOUBLE_EQ(canvas->magnification(), zoom) << zoom;
    const QImage shown = canvas->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(static_cast<int>(400 * zoom), static_cast<int>(300 * zoom))) << zoom;
    // Two pixels in from the corner lies inside the red patch at each zoom. At 0.5 the view is 200
    // by 150, and (198, 148) stands for (396, 296) in the picture.
    EXPECT_EQ(shown.pixelColor(shown.width() - 2, shown.height() - 2), QColor(230, 30, 30)) << zoom;
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(40, 120, 200)) << zoom;

    editor->toolBar().toolButton(CanvasTool::arrow)->click();
    // The pointer moves in view coordinates, the marks are stored in picture coordinates. At 0.5
    // the drag runs from (125, 20) to (175, 125) and must be stored as (250, 40) to (350, 250),
    // give or take one.
    dragOn(canvas, QPointF(250, 40) * zoom, QPointF(350, 250) * zoom);

    const PictureEdit onDisk = AnnotationStorage::edit(shot);
    ASSERT_EQ(onDisk.annotations.size(), 1u) << zoom;
    const auto* drawn = std::get_if<Annotation::Arrow>(&onDisk.annotations.front()->shape());
    ASSERT_TRUE(drawn) << zoom;
    EXPECT_NEAR(drawn->from.x, 250, 1) << zoom;
    EXPECT_NEAR(drawn->from.y, 40, 1) << zoom;
    EXPECT_NEAR(drawn->to.x, 350, 1) << zoom;
    EXPECT_NEAR(drawn->to.y, 250, 1) << zoom;
  }
}

TEST_F(EditorWindowTest, ChoosingAColourRecoloursTheSelectionOnDisk) {
  auto editor = open(media);
  ASSERT_TRUE(editor);
  CanvasModel& model = editor->canvas()->model();
  model.setSelectedIDs({model.shown().front()->id()});
  ColorSwatch* other = nullptr;
  // Settles on the last swatch whose colour differs from the mark's, so the click is bound to
  // change something whatever the standard style is.
  for (ColorSwatch* swatch : editor->toolBar().colorRow()->swatches()) {
    if (!(swatch->color() == model.shown().front()->style().color)) other = swatch;
  }
  ASSERT_TRUE(other);

  other->click();

  const PictureEdit onDisk = AnnotationStorage::edit(media);
  ASSERT_EQ(onDisk.annotations.size(), 1u);
  EXPECT_EQ(onDisk.annotations.front()->style().color, other->color());
  // The model's own style takes the colour along with the selected mark.
  EXPECT_EQ(model.style().color, other->color());
}

TEST_F(EditorWindowTest, StylePickersFollowTheSelectedMark) {
  auto editor = open(media);
  ASSERT_TRUE(editor);
  CanvasModel& model = editor->canvas()->model();
  model.setSelectedIDs({model.shown().front()->id()});

  // Setting the index in code does not emit the activated signal a user's choice does, so the
  // handler is called by hand on the next line. Index 2 stands for a width of 8, and index 5 of
  // the font picker for 48.
  editor->toolBar().widthPicker()->setCurrentIndex(2);
  editor->toolBar().widthChosen();
  editor->toolBar().fontPicker()->setCurrentIndex(5);
  editor->toolBar().fontChanged();

  EXPECT_EQ(AnnotationStorage::edit(media).annotations.front()->style().lineWidth, 8);
  // The selected mark is an arrow, yet the size chosen is still taken into the model's style.
  EXPECT_EQ(model.style().fontSize, 48);
  // The picker has to stay on the chosen width after the mark is restyled and the bar catches up
  // with it.
  EXPECT_EQ(editor->toolBar().widthPicker()->currentIndex(), 2);
}

// The picture still opens, but locked. Besides being disabled, no tool may carry a tint, so none
// looks chosen while the canvas takes no edits.
TEST_F(EditorWindowTest, APictureFromALaterVersionOpensWithEveryToolDisabled) {
  // Replaces the sidecar the constructor wrote, before the window reads it.
  writeFile(AnnotationStorage::sidecarURL(media),
            R"({"annotations":[],"crop":[[2,2],[20,20]],"oldestReader":1,"version":3})");

  auto editor = open(media);

  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->canvas()->model().isLocked());
  for (CanvasTool tool : EditorToolBar::barTools) {
    EXPECT_FALSE(editor->toolBar().toolButton(tool)->isEnabled()) << canvasToolCaseName(tool);
    EXPECT_FALSE(editor->toolBar().toolButton(tool)->tint().has_value()) << canvasToolCaseName(tool);
  }
  EXPECT_FALSE(editor->toolBar().widthPicker()->isEnabled());
  EXPECT_FALSE(editor->toolBar().fontPicker()->isEnabled());
  EXPECT_FALSE(editor->toolBar().undoButton()->isEnabled());
  EXPECT_FALSE(editor->toolBar().redoButton()->isEnabled());
}

// Loading has to prove the new file readable before it gives up the old one. The canvas is
// compared by pointer, so even rebuilding an identical canvas for the old picture would fail.
TEST_F(EditorWindowTest, AFailedOpenKeepsWhatWasOnShow) {
  auto editor = open(media);
  ASSERT_TRUE(editor);
  const auto broken = folder / "broken.png";
  writeFile(broken, "not a picture");
  const CanvasView* before = editor->canvas();

  const auto failure = editor->loading().load(broken, nullptr, true, false);

  EXPECT_TRUE(failure.has_value());
  EXPECT_EQ(editor->canvas(), before);
  EXPECT_EQ(editor->currentURL(), media);
}

// Loading another picture replaces what the canvas shows, while the choices made in the bar must
// survive. Tool, hiding and text size are each moved to a chosen value first and then looked for
// on the second picture.
TEST_F(EditorWindowTest, TheToolStyleAndHidingCarryToTheNextPicture) {
  const auto second = folder / "second.png";
  savePicture(second, 200, 100);
  auto editor = open(media);
  ASSERT_TRUE(editor);
  editor->toolBar().toolButton(CanvasTool::pen)->click();
  editor->toolBar().hidingChosen(Annotation::Hiding::block);
  editor->toolBar().fontPicker()->setCurrentIndex(0);
  editor->toolBar().fontChanged();

  // An empty result means the picture was loaded.
  ASSERT_FALSE(editor->loading().load(second, nullptr, true, false));

  EXPECT_EQ(editor->currentURL(), second);
  EXPECT_EQ(editor->canvas()->model().tool(), CanvasTool::pen);
  EXPECT_EQ(editor->canvas()->model().hiding(), Annotation::Hiding::block);
  EXPECT_EQ(editor->canvas()->model().style().fontSize, 12);
  // The readout belongs to the picture, so unlike the tool it has to change: 200 by 100 instead of
  // 400 by 300.
  EXPECT_EQ(editor->readoutStrip().readout()->text(), QStringLiteral("200 × 100 px"));
}

TEST_F(EditorWindowTest, EveryControlHasItsOwnName) {
  auto editor = open(media);
  ASSERT_TRUE(editor);
  std::set<QString> names;
  std::vector<std::string> unnamed;

  // Searches the whole widget tree, controls that are folded or hidden included.
  for (QWidget* control : editor->window()->findChildren<QWidget*>()) {
    if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QComboBox*>(control)) continue;
    const QString name = control->objectName();
    // insert reports false in second for a name already seen, so the later of two controls sharing
    // a name is listed. One still called "glassButton" counts as unnamed.
    if (name.isEmpty() || name == QLatin1String("glassButton") || !names.insert(name).second) {
      unnamed.push_back(name.toStdString() + " " + control->toolTip().toStdString());
    }
  }

  // Comparing the whole list with an empty one makes a failure print the offending names and tips
  // together.
  EXPECT_EQ(unnamed, std::vector<std::string>{});
}

TEST_F(EditorWindowTest, TipsNameTheLinuxKeys) {
  auto editor = open(media);
  ASSERT_TRUE(editor);

  // The tip may be kept as Qt's tool tip or as the button's hover tip, so either one is accepted.
  EXPECT_TRUE(editor->toolBar().undoButton()->toolTip().contains(QStringLiteral("Ctrl+Z")) ||
              editor->toolBar().undoButton()->hoverTip().value_or(QString()).contains(QStringLiteral("Ctrl+Z")));
  for (QWidget* widget : editor->window()->findChildren<QWidget*>()) {
    const QString tip = widget->toolTip();
    // Modifier signs from Mac keyboards; one of them left in a tool tip would name a key that
    // Linux users do not have.
    for (const QString& glyph : {QStringLiteral("⌘"), QStringLiteral("⇧"), QStringLiteral("⌥"), QStringLiteral("⌃")}) {
      EXPECT_FALSE(tip.contains(glyph)) << widget->objectName().toStdString() << ": " << tip.toStdString();
    }
  }
}

}  // namespace

namespace {

// Passes the state of one window to another while the first is still open. The state is taken
// after the choices were made, since it describes the window at the moment of the call.
TEST_F(EditorWindowTest, ARebuiltWindowTakesOverToolStyleAndAZoomWithinLimits) {
  auto old = open(media);
  ASSERT_TRUE(old);
  old->toolBar().toolButton(CanvasTool::ellipse)->click();
  old->toolBar().hidingChosen(Annotation::Hiding::block);
  EditorWindowController::InterfaceState state = old->makeInterfaceState();
  EXPECT_EQ(state.tool, CanvasTool::ellipse);
  ASSERT_TRUE(state.canvas.has_value());
  auto rebuilt = open(media);
  ASSERT_TRUE(rebuilt);

  // Zoom is held between 0.05 and 8: a stored 20 becomes 8, 0.01 becomes 0.05, and 2 passes
  // unchanged.
  for (const auto& [stored, expected] : {std::pair{20.0, 8.0}, std::pair{0.01, 0.05}, std::pair{2.0, 2.0}}) {
    state.zoom = stored;
    rebuilt->applyInterfaceState(state);
    EXPECT_DOUBLE_EQ(rebuilt->scrollView()->magnification(), expected) << stored;
  }
  EXPECT_EQ(rebuilt->canvas()->model().tool(), CanvasTool::ellipse);
  EXPECT_EQ(rebuilt->canvas()->model().hiding(), Annotation::Hiding::block);
  // The tool is held by the canvas model and also reported by shown, and the two have to agree
  // after the state is applied.
  EXPECT_EQ(rebuilt->shown().tool(), CanvasTool::ellipse);
}

TEST_F(EditorWindowTest, TheFrameIsKeptAndAFrameTooSmallIsEnlarged) {
  {
    // The inner scope ends with the first window closed and its controller destroyed, so the
    // second can learn the size from the settings alone.
    auto first = open(media);
    ASSERT_TRUE(first);
    first->present(false);
    // 30 above the minimum width and 640 against a minimum height of 400, so this size is valid
    // and has to come back unaltered.
    first->window()->setGeometry(40, 50, static_cast<int>(first->minimumContentWidth()) + 30, 640);
    first->window()->close();
  }
  auto again = open(media);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->window()->size(), QSize(static_cast<int>(again->minimumContentWidth()) + 30, 640));

  // The value is x, y, width and height. 300 by 300 is below both minimums, so each side is raised
  // on its own: the width to minimumContentWidth and the height to 400.
  settings.defaults().setString("NSWindow Frame VorellEditorWindow", "40 50 300 300");
  auto small = open(media);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->window()->width(), static_cast<int>(small->minimumContentWidth()));
  EXPECT_EQ(small->window()->height(), 400);
}

TEST_F(EditorWindowTest, AFrameKeptOnAScreenNoLongerAttachedOpensOnAScreen) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect usable = screen->availableGeometry();
  // Past the right edge of every screen, as after a second monitor was taken away.
  const int beyond = usable.right() + 2000;
  settings.defaults().setString("NSWindow Frame VorellEditorWindow", std::to_string(beyond) + " 50 900 600");
  auto opened = open(media);
  ASSERT_TRUE(opened);
  // Position and size are treated apart: 900 by 600 is kept although the place it was kept for is
  // unusable. For the place, the window's centre has to lie in the primary screen's usable area.
  EXPECT_EQ(opened->window()->size(), QSize(900, 600)) << "the kept size stays";
  EXPECT_TRUE(usable.contains(opened->window()->geometry().center())) << "placed on a screen";
}

// Starts a check in the light look and puts the desktop's look back, open views with it, at its end.
class LightLookForACheck {
public:
  // before_ has its value by now, because member initialisers run ahead of the constructor body.
  // Views already open are not refreshed here, so this object has to be created before the window
  // under test.
  LightLookForACheck() { setDesktopAppearance({false, false}); }
  ~LightLookForACheck() {
    // The look comes back first and the refresh follows, since the refresh takes colours from the
    // look in force.
    setDesktopAppearance(before_);
    refreshNamedColors();
  }

private:
  DesktopAppearance before_ = desktopAppearance();
};

// Reads the text colour out of a style sheet. The pattern wants "{" or ";" before "color:", so
// "background-color: #ffffff; color: #112233" yields #112233. Without a match the colour is
// invalid, which the comparison below should report as a mismatch.
QColor sheetColor(const QWidget* view) {
  const QRegularExpressionMatch named =
      QRegularExpression(QStringLiteral("[{;]\\s*color:\\s*(#[0-9a-fA-F]{6})")).match(view->styleSheet());
  return named.hasMatch() ? QColor(named.captured(1)) : QColor();
}

// An icon has no colour to ask for, so it is rendered and the colour is taken from the picture.
QColor iconInk(const QIcon& icon) {
  return VorellTest::inkOf(icon.pixmap(QSize(34, 17)).toImage());
}

// Checks every coloured piece twice in one window, first light and then dark. Pieces that hold a
// baked colour, in a style sheet, pixmap, icon or palette, do not change by themselves, so each
// must be renewed by the refresh.
TEST_F(EditorWindowTest, TheBarsColouredPiecesTakeTheNewLookWhenTheDesktopTurnsDark) {
  const LightLookForACheck look;
  auto editor = open(media);
  ASSERT_TRUE(editor);
  const QWidget* window = editor->window();
  const auto* textSizeSymbol = window->findChild<QLabel*>(QStringLiteral("vorell.editor.textSize.symbol"));
  const auto* actualSize = window->findChild<QPushButton*>(QStringLiteral("vorell.editor.actualSize"));
  const auto* zoomIn = window->findChild<SymbolButton*>(QStringLiteral("vorell.editor.zoomIn"));
  ASSERT_TRUE(textSizeSymbol && actualSize && zoomIn);

  // Pairs a named colour with a way to read what is on show. shown is a function, not a stored
  // colour, because the same list is read again after the look has changed.
  struct Piece {
    std::string name;
    const NamedColor& color;
    std::function<QColor()> shown;
  };
  std::vector<Piece> pieces{
      {"width picker", primaryTextColor(), [&] { return sheetColor(editor->toolBar().widthPicker()); }},
      {"text size picker", primaryTextColor(), [&] { return sheetColor(editor->toolBar().fontPicker()); }},
      {"line style face", primaryTextColor(), [&] { return iconInk(editor->toolBar().lineStylePicker()->icon()); }},
      {"text size symbol", paletteGreen(), [&] { return VorellTest::inkOf(textSizeSymbol->pixmap().toImage()); }},
      {"zoom button", accentColor(), [&] { return sheetColor(editor->readoutStrip().zoomButton()); }},
      {"actual size button", accentColor(), [&] { return sheetColor(actualSize); }},
      {"zoom in", accentColor(), [&] { return iconInk(zoomIn->icon()); }},
      {"readout", primaryTextColor(),
       [&] { return editor->readoutStrip().readout()->palette().color(QPalette::WindowText); }},
      // The pop-ups the samples show in: Qt would draw them in its own palette, which stays light.
      {"width list", hintFillColor(),
       [&] { return editor->toolBar().widthPicker()->view()->palette().color(QPalette::Base); }},
      {"text size list words", popoverPrimaryTextColor(),
       [&] { return editor->toolBar().fontPicker()->view()->palette().color(QPalette::Text); }},
      {"line style menu", hintFillColor(),
       [&] { return editor->toolBar().lineStylePicker()->menu()->palette().color(QPalette::Window); }},
  };
  // index is captured by value, as the loop variable is gone when the function runs. The editor is
  // captured by reference and outlives the list's use.
  for (int index = 0; index < editor->toolBar().widthPicker()->count(); ++index) {
    pieces.push_back({"width item " + std::to_string(index), primaryTextColor(),
                      [&, index] { return iconInk(editor->toolBar().widthPicker()->itemIcon(index)); }});
  }
  // The action pointers are kept and read again after the change, so the refresh has to give new
  // icons to these same actions. Separators are skipped, having no sample to check.
  for (QAction* item : editor->toolBar().lineStylePicker()->menu()->actions()) {
    if (item->isSeparator()) continue;
    pieces.push_back({item->objectName().toStdString(), primaryTextColor(), [item] { return iconInk(item->icon()); }});
  }
  const auto expectShownIn = [&](StandardAppearance appearance, const char* when) {
    for (const Piece& piece : pieces) {
      QColor expected = piece.color.in(appearance);
      // Alpha is set aside, since the comparison is of RGB and the style sheets read above carry
      // six digits without it.
      expected.setAlpha(255);
      const QColor shown = piece.shown();
      EXPECT_TRUE(VorellTest::sameRgb(shown, expected))
          << piece.name << " " << when << ": " << shown.name().toStdString() << " instead of "
          << expected.name().toStdString();
    }
  };
  // Guards the test itself: a colour equal in both looks would pass the second round even if its
  // piece had not been refreshed.
  for (const Piece& piece : pieces) {
    ASSERT_NE(piece.color.in(StandardAppearance::light).rgb(), piece.color.in(StandardAppearance::dark).rgb())
        << piece.name;
  }
  expectShownIn(StandardAppearance::light, "before");

  // The look must change before the refresh, which otherwise would renew the pieces in the old
  // one. No events are processed before the check, so everything has to be recoloured when
  // refreshNamedColors returns.
  setDesktopAppearance({true, false});
  refreshNamedColors();

  expectShownIn(StandardAppearance::dark, "after");
}

}  // namespace
