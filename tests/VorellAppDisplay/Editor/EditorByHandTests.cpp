#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Editor/ChangesElsewhere.h"
#include "VorellApp/Editor/EditorCenter.h"
#include "VorellApp/Editor/EditorReadoutStrip.h"
#include "VorellApp/Editor/EditorToolBar.h"
#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Editor/EditorZoom.h"
#include "VorellApp/Editor/InlineTextView.h"
#include "VorellApp/Editor/RecentCapturesStrip.h"
#include "VorellApp/Editor/ZoomingScrollView.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/HoverTip.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/Popover.h"
#include "VorellApp/Shell/MainMenu.h"
#include "VorellCore/Canvas/CanvasGuides.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Document/EditorNotice.h"
#include "VorellCore/Document/PictureCopy.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellApp/LogWatch.h"
#include "tests/Support/X11TestUser.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace Vorell;
using VorellTest::X11TestClient;
namespace Pointer = VorellTest::X11TestPointer;

namespace byHand {

// A generous limit for a broken run, not a measure of speed.
constexpr int patience = 10000;

bool waitUntil(const std::function<bool()>& condition) {
  return VorellTest::waitUntil(condition, patience);
}

// Keys of the test server's evdev keyboard.
constexpr xcb_keycode_t spaceKey = 65, deleteKey = 119, backspaceKey = 22, returnKey = 36, equalsKey = 21, sKey = 39,
                        escapeKey = 9;

void fake(X11TestClient& user, std::uint8_t type, std::uint8_t detail) {
  xcb_test_fake_input(user.connection(), type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  user.waitForServer();
}

// A drag with the pointer's button (1 left, 2 middle), in steps as a hand moves.
void drag(X11TestClient& user, QPoint from, QPoint to, std::uint8_t button = 1) {
  Pointer::moveTo(user, from.x(), from.y());
  VorellTest::serveEvents(30);
  fake(user, XCB_BUTTON_PRESS, button);
  constexpr int steps = 8;
  for (int step = 1; step <= steps; ++step) {
    Pointer::moveTo(user, from.x() + (to.x() - from.x()) * step / steps, from.y() + (to.y() - from.y()) * step / steps);
    VorellTest::serveEvents(10);
  }
  fake(user, XCB_BUTTON_RELEASE, button);
  VorellTest::serveEvents(30);
}

void click(X11TestClient& user, QPoint at) {
  Pointer::moveTo(user, at.x(), at.y());
  VorellTest::serveEvents(30);
  Pointer::press(user);
  Pointer::release(user);
  VorellTest::serveEvents(30);
}

QPoint middleOf(const QWidget* widget) {
  return widget->mapToGlobal(widget->rect().center());
}

void savePicture(const std::filesystem::path& path, QColor color, QSize size) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(color);
  ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
}

// The editor window of a real X display showing a large capture with one rectangle kept beside
// it, driven by the pointer and keyboard of another X client.
class EditorByHand : public ::testing::Test {
protected:
  EditorByHand() {
    savePicture(capture, QColor(60, 140, 220), QSize(1600, 1200));
    const Annotation box(Annotation::Rectangle{{100, 100, 200, 150}}, AnnotationStyle::standard());
    EXPECT_FALSE(AnnotationStorage::write({SharedAnnotation(box)}, std::nullopt, capture));
    EditorNotice::setShower([this](const EditorNotice& notice) { notices.push_back(notice.text); });
  }
  ~EditorByHand() override {
    EditorNotice::setShower(nullptr);
    if (center.editor()) center.editor()->window()->close();
    VorellTest::settle();
  }

  // Shown, framed, active, at actual size with the rectangle in view, its canvas holding the keys.
  EditorWindowController* openShown() {
    center.open(capture);
    EditorWindowController* editor = center.editor();
    if (editor == nullptr) return nullptr;
    QWidget* window = editor->window();
    window->resize(1100, 760);
    if (!waitUntil([&] { return VorellTest::isFramed(*window) && window->isActiveWindow() && editor->canvas(); })) {
      return nullptr;
    }
    editor->zoom().setZoom(1);
    editor->scrollView()->scrollToOrigin(QPointF(0, 0));
    VorellTest::settle();
    // The window takes the keyboard a turn after it becomes active.
    if (!waitUntil([&] { return editor->canvas()->hasFocus(); })) return nullptr;
    return editor;
  }

  // Where a point of the picture is on the screen now.
  static QPoint onScreen(const EditorWindowController& editor, QPointF picturePoint) {
    const CanvasView* canvas = editor.canvas();
    return canvas->mapToGlobal((picturePoint * canvas->magnification()).toPoint());
  }

  std::size_t marksKept() const { return AnnotationStorage::edit(capture).annotations.size(); }

  // Waits for the copy's save panel and takes the name it proposes with Return; none when no
  // panel came up.
  QPointer<QFileDialog> acceptTheProposedCopyName(EditorWindowController& editor) {
    QPointer<QFileDialog> panel;
    if (!waitUntil([&] {
          panel = editor.window()->findChild<QFileDialog*>(QStringLiteral("copyDestinationPanel"));
          return panel && panel->isVisible() && panel->isActiveWindow();
        })) {
      return nullptr;
    }
    VorellTest::settle();
    user.tap(returnKey);
    return panel;
  }

  // A rectangle drawn and kept; then another program puts a picture of its own in the capture's
  // place, and the next rectangle cannot go onto it: held on show.
  void holdAMarkOverAReplacedPicture(EditorWindowController& editor) {
    click(user, middleOf(editor.toolBar().toolButton(CanvasTool::rectangle)));
    ASSERT_TRUE(waitUntil([&] { return editor.canvas()->model().tool() == CanvasTool::rectangle; }));
    drag(user, onScreen(editor, QPointF(400, 100)), onScreen(editor, QPointF(520, 200)));
    ASSERT_TRUE(waitUntil([&] { return marksKept() == 2; }));
    const auto replacement = folder / "elsewhere.tmp";
    savePicture(replacement, QColor(20, 20, 20), QSize(640, 480));
    std::filesystem::rename(replacement, capture);
    drag(user, onScreen(editor, QPointF(600, 100)), onScreen(editor, QPointF(720, 200)));
    ASSERT_TRUE(waitUntil([&] { return editor.document() && editor.document()->hasUnkeptChanges(); }));
  }

  const InterfaceLanguageOverride language{InterfaceLanguage::english};
  VorellTest::TemporaryFolder folder;
  VorellTest::TemporaryFolder settingsFolder;
  const std::filesystem::path capture = folder / "2026-01-02 03.04.05.png";
  CaptureStore store{folder.path()};
  SettingsStore settings{std::make_shared<Vorell::Defaults>(settingsFolder.path(), "app.vorell.Vorell")};
  EditorCenter center{store, settings};
  X11TestClient user;
  std::vector<std::string> notices;
};

struct PanCase {
  const char* name;
  bool holdSpace;
  std::uint8_t button;
};

// At 200 % the picture is larger than the room: every way of grabbing it moves the view with the
// pointer, half the pointer's way in picture points.
TEST_F(EditorByHand, EveryPanningGestureMovesTheViewAtTwiceTheSize) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  EditorWindowController* editor = openShown();
  ASSERT_TRUE(editor);
  const PanCase cases[] = {{"space and drag", true, 1}, {"middle button", false, 2}, {"empty picture", false, 1}};

  for (const PanCase& each : cases) {
    editor->zoom().setZoom(2);
    editor->scrollView()->scrollToOrigin(QPointF(500, 400));
    VorellTest::eventsServed();
    const QPointF before = editor->scrollView()->clipBounds().topLeft();
    // Empty picture, far from the rectangle.
    const QPoint from = onScreen(*editor, before + QPointF(150, 150));
    if (each.holdSpace) fake(user, XCB_KEY_PRESS, spaceKey);
    drag(user, from, from - QPoint(160, 100), each.button);
    if (each.holdSpace) fake(user, XCB_KEY_RELEASE, spaceKey);
    VorellTest::eventsServed();

    const QPointF after = editor->scrollView()->clipBounds().topLeft();
    EXPECT_NEAR(after.x() - before.x(), 80, 2) << each.name;
    EXPECT_NEAR(after.y() - before.y(), 50, 2) << each.name;
    EXPECT_EQ(marksKept(), 1u) << each.name << ": nothing was drawn or moved";
  }
}

struct PickerCase {
  const char* name;
  QComboBox* (EditorToolBar::*picker)() const;
  xcb_keycode_t key;
};

// Choosing from a picker with the pointer leaves the keyboard with the canvas: the key that
// deletes the selected mark still deletes it.
TEST_F(EditorByHand, AfterAPickerTheDeleteKeysStillReachTheCanvas) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  const PickerCase cases[] = {{"line width then Delete", &EditorToolBar::widthPicker, deleteKey},
                              {"text size then Backspace", &EditorToolBar::fontPicker, backspaceKey}};
  EditorWindowController* editor = openShown();
  ASSERT_TRUE(editor);

  for (const PickerCase& each : cases) {
    const Annotation box(Annotation::Rectangle{{100, 100, 200, 150}}, AnnotationStyle::standard());
    editor->document()->apply(PictureEdit{{SharedAnnotation(box)}, std::nullopt});
    ASSERT_EQ(marksKept(), 1u) << each.name;
    click(user, onScreen(*editor, QPointF(100, 170)));
    ASSERT_TRUE(waitUntil([&] { return editor->canvas()->model().selectedIDs().size() == 1; })) << each.name;
    QComboBox* picker = (editor->toolBar().*each.picker)();

    click(user, middleOf(picker));
    ASSERT_TRUE(waitUntil([&] { return picker->view()->isVisible(); })) << each.name;
    // The list settles where it opens before it takes a choice.
    VorellTest::settle();
    const QModelIndex last = picker->model()->index(picker->count() - 1, 0);
    const QPoint item(middleOf(picker->view()->viewport()).x(),
                      picker->view()->viewport()->mapToGlobal(picker->view()->visualRect(last).center()).y());
    Pointer::moveTo(user, item.x(), item.y());
    VorellTest::settle();
    click(user, item);
    ASSERT_TRUE(waitUntil([&] { return !picker->view()->isVisible(); })) << each.name;
    ASSERT_EQ(picker->currentIndex(), picker->count() - 1) << each.name;
    user.tap(each.key);

    EXPECT_TRUE(waitUntil([&] { return marksKept() == 0; })) << each.name;
    EXPECT_EQ(QApplication::focusWidget(), editor->canvas()) << each.name;
  }
}

// A list opened from a control with a tip shows without the tip over it.
TEST_F(EditorByHand, NoHoverTipLiesOverAnOpenList) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  EditorWindowController* editor = openShown();
  ASSERT_TRUE(editor);
  QComboBox* picker = editor->toolBar().widthPicker();
  const auto tipShows = [] { return HoverTip::shared().panel() && HoverTip::shared().panel()->isVisible(); };

  click(user, middleOf(picker));
  ASSERT_TRUE(waitUntil([&] { return picker->view()->isVisible(); }));
  // Until no tip waits to show: one that would cover the list has shown by then.
  VorellTest::eventsServed();
  ASSERT_TRUE(waitUntil([] { return !HoverTip::shared().isPending(); }));
  VorellTest::eventsServed();

  EXPECT_FALSE(tipShows());
  user.tap(escapeKey);
  EXPECT_TRUE(waitUntil([&] { return !picker->view()->isVisible(); }));
}

// "+" lies on the "=" key; with or without Shift the key zooms in one step.
TEST_F(EditorByHand, CtrlEqualsZoomsInWithOrWithoutShift) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  EditorWindowController* editor = openShown();
  ASSERT_TRUE(editor);
  installMainMenu(editor->window(), settings, MainMenuActions{});
  using namespace VorellTest::X11Keys;

  for (const auto& held : {std::vector<xcb_keycode_t>{leftCtrl}, std::vector<xcb_keycode_t>{leftCtrl, leftShift}}) {
    editor->zoom().setZoom(1);
    VorellTest::eventsServed();

    user.type(held, equalsKey);

    EXPECT_TRUE(waitUntil([&] { return editor->scrollView()->magnification() == 1.25; }))
        << held.size() << " modifier(s): " << editor->scrollView()->magnification();
  }
}

// The picture was replaced elsewhere while the user drew: the marks cannot go onto the new
// picture, so they are held. Leaving for another capture asks, and "Save a Copy…" writes the
// picture on show with the marks burnt in, and the marks beside it, under the proposed name.
TEST_F(EditorByHand, EditsHeldAfterThePictureWasReplacedLeaveThroughSaveACopy) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  const auto second = folder / "2026-01-02 03.04.06.png";
  savePicture(second, QColor(230, 200, 70), QSize(300, 200));
  EditorWindowController* editor = openShown();
  ASSERT_TRUE(editor);
  holdAMarkOverAReplacedPicture(*editor);
  ASSERT_EQ(editor->document()->history().current.annotations.size(), 3u);

  center.open(second);
  QPointer<QDialog> prompt;
  ASSERT_TRUE(waitUntil([&] {
    prompt = editor->window()->findChild<QDialog*>(QStringLiteral("leavePrompt"));
    return prompt && prompt->isVisible();
  }));
  auto* saveCopy = prompt->findChild<GlassButton*>(QStringLiteral("leavePromptSaveCopy"));
  ASSERT_NE(saveCopy, nullptr);
  ASSERT_TRUE(saveCopy->isEnabled());
  VorellTest::settle();
  click(user, middleOf(saveCopy->glass()));
  const QPointer<QFileDialog> panel = acceptTheProposedCopyName(*editor);
  ASSERT_TRUE(panel);

  const auto copy = folder / "2026-01-02 03.04.05 annotated.png";
  ASSERT_TRUE(waitUntil([&] { return editor->currentURL() == second; }))
      << (notices.empty() ? std::string() : notices.back());
  const QImage written(QString::fromStdString(copy.string()));
  ASSERT_EQ(written.size(), QSize(1600, 1200));
  EXPECT_EQ(written.pixelColor(1000, 1000), QColor(60, 140, 220)) << "the picture as it was opened";
  EXPECT_NE(written.pixelColor(600, 150), QColor(60, 140, 220)) << "the held mark burnt in";
  EXPECT_EQ(AnnotationStorage::edit(copy).annotations.size(), 3u);
  EXPECT_EQ(QImage(QString::fromStdString(capture.string())).size(), QSize(640, 480)) << "the other program's";
}

// Save As (Ctrl+S) of held edits writes the copy and says so once; coming back from its panel
// does not tell the conflict, told when the mark was held, over it again.
TEST_F(EditorByHand, SavingHeldEditsAsACopyIsToldOnceAndNotOverwrittenByTheConflict) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  EditorWindowController* editor = openShown();
  ASSERT_TRUE(editor);
  installMainMenu(editor->window(), settings, MainMenuActions{});
  // The menu bar moves the tool bar down.
  VorellTest::settle();
  holdAMarkOverAReplacedPicture(*editor);
  VorellTest::settle();
  VorellTest::LogWatch log;

  user.type({VorellTest::X11Keys::leftCtrl}, sKey);
  const QPointer<QFileDialog> panel = acceptTheProposedCopyName(*editor);
  ASSERT_TRUE(panel);
  ASSERT_TRUE(waitUntil([&] { return !panel && editor->window()->isActiveWindow(); }));
  VorellTest::settle();

  std::vector<std::string> told = log.newLines();
  const auto count = [&](const std::string& text) {
    return std::count_if(told.begin(), told.end(), [&](const std::string& line) { return line.ends_with(text); });
  };
  EXPECT_EQ(count("Saved as 2026-01-02 03.04.05 annotated.png"), 1);
  EXPECT_EQ(count(EditorError::inConflict().errorDescription(InterfaceLanguage::english)), 0);
  EXPECT_EQ(AnnotationStorage::edit(folder / "2026-01-02 03.04.05 annotated.png").annotations.size(), 3u);
}

// Coming back to the window finds the marks changed by another program: the capture is opened
// again as it now is, and the user, who tried nothing, is not told that something was not done.
TEST_F(EditorByHand, ComingBackToAChangedCaptureTellsItWasOpenedAgainNotThatSomethingWasNotDone) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  EditorWindowController* editor = openShown();
  ASSERT_TRUE(editor);
  QWidget elsewhere;
  elsewhere.setWindowTitle(QStringLiteral("elsewhereTestWindow"));
  elsewhere.setGeometry(40, 40, 300, 200);
  elsewhere.show();
  ASSERT_TRUE(waitUntil([&] { return VorellTest::isFramed(elsewhere); }));
  click(user, middleOf(&elsewhere));
  ASSERT_TRUE(waitUntil([&] { return elsewhere.isActiveWindow(); }));
  const Annotation other(Annotation::Ellipse{{500, 500, 100, 80}}, AnnotationStyle::standard());
  savePicture(folder / "elsewhere.png", QColor(20, 20, 20), QSize(40, 30));
  ASSERT_FALSE(AnnotationStorage::write({SharedAnnotation(other)}, std::nullopt, folder / "elsewhere.png"));
  std::filesystem::rename(AnnotationStorage::sidecarURL(folder / "elsewhere.png"),
                          AnnotationStorage::sidecarURL(capture));
  VorellTest::LogWatch log;

  click(user, editor->window()->frameGeometry().topLeft() + QPoint(editor->window()->frameGeometry().width() / 2, 8));

  ASSERT_TRUE(waitUntil([&] {
    return editor->document() && editor->document()->history().current.annotations.size() == 1 &&
           std::holds_alternative<Annotation::Ellipse>(editor->document()->history().current.annotations[0]->shape());
  }));
  std::vector<std::string> told;
  const auto toldOf = [&](const std::string& text) {
    return std::any_of(told.begin(), told.end(), [&](const std::string& line) { return line.ends_with(text); });
  };
  const std::string opened = EditorError::changedElsewhere().errorDescription(InterfaceLanguage::english);
  EXPECT_TRUE(waitUntil([&] {
    for (std::string& line : log.newLines()) told.push_back(std::move(line));
    return toldOf(opened);
  }));
  EXPECT_FALSE(toldOf(ChangesElsewhere::notDoneText()));
}

// The zoom options open over the zoom button at the window's bottom, into the window.
TEST_F(EditorByHand, TheZoomOptionsOpenAboveTheirButton) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  EditorWindowController* editor = openShown();
  ASSERT_TRUE(editor);
  QWidget* button = editor->readoutStrip().zoomButton();

  click(user, middleOf(button));

  Popover* popover = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* found = qobject_cast<Popover*>(top); found && found->isVisible()) popover = found;
    }
    return popover != nullptr;
  }));
  // Its glass ends by the button's upper edge; the shadow around it may reach a little lower.
  EXPECT_LT(popover->frameGeometry().bottom(), middleOf(button).y());
  EXPECT_LT(popover->frameGeometry().top(), button->mapToGlobal(QPoint(0, 0)).y());
  popover->close();
}

// The readout holds its whole text after a shorter one, and names the size the flattened copy of
// a crop at a fractional place takes.
TEST_F(EditorByHand, TheReadoutShowsWholeSizesAsTheCopyTakesThem) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  // The window is first shown with a short text.
  const auto first = folder / "2026-01-02 03.04.09.png";
  savePicture(first, QColor(230, 200, 70), QSize(40, 30));
  center.open(first);
  EditorWindowController* editor = center.editor();
  ASSERT_TRUE(editor);
  ASSERT_TRUE(waitUntil([&] { return VorellTest::isFramed(*editor->window()); }));
  QLabel* readout = editor->readoutStrip().readout();
  const struct {
    QSize pixels;
    std::optional<PictureRect> crop;
    const char* text;
  } cases[] = {{{40, 30}, std::nullopt, "40 × 30 px"},
               {{16384, 8}, std::nullopt, "16384 × 8 px"},
               {{8, 16384}, std::nullopt, "8 × 16384 px"},
               {{900, 600}, PictureRect{10.5, 20.25, 710, 450}, "711 × 451 px"}};
  int second = 10;

  for (const auto& each : cases) {
    const auto picture = folder / ("2026-01-02 03.04." + std::to_string(second++) + ".png");
    savePicture(picture, QColor(230, 200, 70), each.pixels);
    if (each.crop) ASSERT_FALSE(AnnotationStorage::write({}, each.crop, picture));
    center.open(picture);
    ASSERT_TRUE(waitUntil([&] { return editor->currentURL() == picture; })) << each.text;
    VorellTest::eventsServed();

    EXPECT_EQ(readout->text().toStdString(), each.text);
    EXPECT_GE(readout->width(), QFontMetricsF(readout->font()).horizontalAdvance(readout->text())) << each.text;
    const QRect inCapsule(readout->mapTo(editor->readoutStrip().view(), QPoint(0, 0)), readout->size());
    EXPECT_TRUE(editor->readoutStrip().view()->rect().contains(inCapsule)) << each.text;
    const auto flattened = PictureCopy::representation(*editor->document());
    ASSERT_TRUE(std::holds_alternative<PictureCopy::Representation>(flattened)) << each.text;
    const QSize copy = std::get<PictureCopy::Representation>(flattened).image.size();
    EXPECT_EQ(
        QString::number(copy.width()) + QStringLiteral(" × ") + QString::number(copy.height()) + QStringLiteral(" px"),
        readout->text());
  }
}

// The box of the pixels of `area` that show the ink rather than the ground: nearer the ink than
// the ground along the way between them, and near that way (the outlines and handles are not).
QRect inkBox(const QImage& image, const QRect& area, QColor ink, QColor ground) {
  const double dr = ink.red() - ground.red(), dg = ink.green() - ground.green(), db = ink.blue() - ground.blue();
  const double span = dr * dr + dg * dg + db * db;
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      const double pr = pixel.red() - ground.red(), pg = pixel.green() - ground.green(),
                   pb = pixel.blue() - ground.blue();
      const double t = (pr * dr + pg * dg + pb * db) / span;
      const double off = std::hypot(pr - t * dr, pg - t * dg, pb - t * db);
      if (t > 0.5 && off < 60) box = box.united(QRect(x, y, 1, 1));
    }
  }
  return box;
}

QString rectText(const QRect& rect) {
  return QStringLiteral("%1,%2 %3×%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

struct TypedText {
  const char* name;
  QString text;
  double zoom;
  double fontSize = 20;
};

// When typing ends the text stays where it was typed, in every script: the editor and the drawn
// mark set their lines alike. The selection's outline then clears the ink, accents included.
TEST_F(EditorByHand, ATextMarkStaysWhereItWasTypedWhenTypingEnds) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  const TypedText cases[] = {{"Latin", QStringLiteral("Vorell Hxg"), 1},
                             {"accented", QStringLiteral("Éé café ÀÇ"), 1},
                             {"Chinese and Japanese", QStringLiteral("画面の文字"), 1},
                             {"Korean and Latin", QStringLiteral("화면 Text"), 1},
                             {"Chinese and Japanese at twice the size", QStringLiteral("画面の文字"), 2},
                             {"accented, large", QStringLiteral("ÉÅ éå ỆÇ"), 1, 96},
                             {"accented, small", QStringLiteral("ÉÅ éå ỆÇ"), 1, 12},
                             {"Korean, large", QStringLiteral("화면 Text"), 1, 72}};
  EditorWindowController* editor = openShown();
  ASSERT_TRUE(editor);
  CanvasView* canvas = editor->canvas();
  const QColor ground(60, 140, 220);
  const QColor ink = canvas->model().style().color.qColor();
  double y = 260;
  double lastSize = 0;

  for (const TypedText& each : cases) {
    y += 0.9 * (lastSize + each.fontSize) + 30;
    lastSize = each.fontSize;
    editor->zoom().setZoom(each.zoom);
    editor->scrollView()->scrollToOrigin(QPointF(250, y - 100));
    VorellTest::serveEvents(50);
    click(user, middleOf(editor->toolBar().toolButton(CanvasTool::text)));
    ASSERT_TRUE(waitUntil([&] { return canvas->model().tool() == CanvasTool::text; })) << each.name;
    AnnotationStyle style = canvas->model().style();
    style.fontSize = each.fontSize;
    canvas->model().setStyle(style);
    const std::size_t before = marksKept();
    const QPointF origin(300, y);
    click(user, onScreen(*editor, origin));
    ASSERT_TRUE(waitUntil([&] { return canvas->textEditor() && canvas->textEditor()->hasFocus(); })) << each.name;
    // No caret in the picture: only the letters are compared.
    canvas->textEditor()->setCursorWidth(0);
    canvas->textEditor()->setPlainText(each.text);
    VorellTest::serveEvents(100);
    // The text box is centred on the click; nothing else lies this near it.
    const double reach = 0.9 * each.fontSize + 10;
    const QRect area = QRectF(QPointF(origin.x() - 20, origin.y() - reach) * each.zoom,
                              QSizeF(20 + 8 * each.fontSize, 2 * reach) * each.zoom)
                           .toAlignedRect() &
                       canvas->rect();
    const QRect typed = inkBox(canvas->grab().toImage(), area, ink, ground);

    user.tap(returnKey);
    ASSERT_TRUE(waitUntil([&] { return !canvas->model().isEditingText() && marksKept() == before + 1; })) << each.name;
    const auto& shown = canvas->model().shown();
    ASSERT_FALSE(shown.empty()) << each.name;
    const PictureRect bounds = shown.back()->bounds();
    // The selection's handles would cover the ends of short texts.
    canvas->model().clearSelection();
    VorellTest::serveEvents(100);
    const QRect drawn = inkBox(canvas->grab().toImage(), area, ink, ground);

    ASSERT_FALSE(typed.isEmpty()) << each.name;
    const std::string boxes = std::string(each.name) + ": typed " + rectText(typed).toStdString() + ", drawn " +
                              rectText(drawn).toStdString();
    EXPECT_LE(std::abs(drawn.top() - typed.top()), 1) << boxes;
    EXPECT_LE(std::abs(drawn.bottom() - typed.bottom()), 1) << boxes;
    EXPECT_LE(std::abs(drawn.left() - typed.left()), 1) << boxes;
    EXPECT_LE(std::abs(drawn.right() - typed.right()), 1) << boxes;
    const QRectF outline = CanvasGuides::selectionOutline(bounds, 1 / each.zoom);
    const QRectF outlineOnCanvas(outline.topLeft() * each.zoom, outline.size() * each.zoom);
    // A pixel of ink and the outline's line, one pixel wide about the rectangle, do not meet.
    EXPECT_TRUE(outlineOnCanvas.adjusted(1, 1, -1, -1).contains(QRectF(drawn)))
        << each.name << ": outline " << outlineOnCanvas.x() << "," << outlineOnCanvas.y() << " "
        << outlineOnCanvas.width() << "×" << outlineOnCanvas.height() << ", ink " << rectText(drawn).toStdString();
  }
}

}  // namespace byHand

namespace byHand {

// Whether every piece of the tool bar on show lies inside the window's content.
bool barFitsIn(EditorWindowController& editor) {
  QWidget* content = editor.window()->centralWidget();
  const QRect inside = content->rect();
  for (QWidget* piece : editor.toolBar().view()->findChildren<GlassPiece*>()) {
    if (!piece->isVisibleTo(editor.window())) continue;
    if (!inside.contains(QRect(piece->mapTo(content, QPoint(0, 0)), piece->size()))) return false;
  }
  return true;
}

// A window as narrow as a monitor of 960 pixels leaves room for the bar: the buttons at its end
// fold into the menu of a button of their own, which still runs them; a wide window shows them all.
TEST_F(EditorByHand, OnANarrowMonitorTheBarsEndFoldsIntoAMenuThatStillRunsIt) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  EditorWindowController* editor = openShown();
  ASSERT_TRUE(editor);
  QWidget* window = editor->window();
  EditorToolBar& bar = editor->toolBar();

  EXPECT_LE(window->minimumWidth(), 940) << "the window cannot be made narrow enough for the monitor";
  struct WidthCase {
    int width;
    bool folds;
  };
  for (const WidthCase each : {WidthCase{window->minimumWidth(), true}, WidthCase{940, true}, WidthCase{1500, false}}) {
    window->resize(each.width, 700);
    const bool sized = waitUntil([&] { return VorellTest::settle() && window->width() == each.width; });
    EXPECT_TRUE(sized) << each.width << " asked, " << window->width() << " given";
    EXPECT_TRUE(barFitsIn(*editor)) << "at " << each.width;
    EXPECT_EQ(bar.foldedCount() > 0, each.folds) << "at " << each.width;
    EXPECT_EQ(bar.moreButton()->glass()->isVisible(), each.folds) << "at " << each.width;
  }

  window->resize(940, 700);
  ASSERT_TRUE(waitUntil([&] { return VorellTest::settle() && window->width() == 940 && bar.foldedCount() > 0; }));
  // The strip's switch folds first; chosen from the menu it hides the recent captures.
  ASSERT_FALSE(bar.moreButton()->isHidden());
  const bool stripShown = !editor->strip()->isHistoryHidden();
  click(user, middleOf(bar.moreButton()));
  ASSERT_TRUE(waitUntil([&] { return bar.moreMenu() && bar.moreMenu()->isVisible(); }));
  QMenu* menu = bar.moreMenu();
  QAction* toggle = menu->findChild<QAction*>(QStringLiteral("vorell.editor.toggleHistory"));
  ASSERT_TRUE(toggle);
  EXPECT_EQ(menu->actions().size(), bar.foldedCount());
  EXPECT_EQ(menu->actions().back(), toggle) << "the menu keeps the bar's order";
  click(user, menu->mapToGlobal(menu->actionGeometry(toggle).center()));
  EXPECT_TRUE(waitUntil([&] { return editor->strip()->isHistoryHidden() == stripShown; }));
}

}  // namespace byHand
