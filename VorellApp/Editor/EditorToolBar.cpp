/*
 * Builds the editor's tool bar and keeps it in step with what the window shows. build() creates
 * the pieces for pictures and videos together in one row; later calls show, hide and recolour them
 * instead of rebuilding. User choices go from the controls to the canvas model, after which the
 * window is asked to refresh the bar, and refresh() reads the state back from the model. When the
 * window is narrow, fitInto() folds buttons from the end into a menu, while widestWidth() measures
 * the layouts by switching through them and restoring the former one.
 */
#include "VorellApp/Editor/EditorToolBar.h"

#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Editor/LineStyleSample.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellApp/Interface/ChoiceMenu.h"
#include "VorellApp/Interface/ColorRow.h"
#include "VorellApp/Interface/ColorSwatch.h"
#include "VorellApp/Interface/Popover.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/HidingChoice.h"
#include "VorellApp/Interface/SymbolImage.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

// Without a widget to ask, the sample is drawn for a pixel ratio of 1. The ratio is set again on
// the tinted image, so that the icon is shown at its intended size on a dense screen.
QIcon sampleIcon(ArrowHeads heads, bool dashed, double width, const QWidget* shownIn) {
  const double ratio = shownIn ? shownIn->devicePixelRatioF() : 1;
  const SymbolImage sample{lineStyleSampleImage(heads, dashed, width, ratio), true, 34};
  QImage tinted = tintedSymbol(sample, primaryTextColor().current());
  tinted.setDevicePixelRatio(ratio);
  return QIcon(QPixmap::fromImage(tinted));
}

// The style sheets hold a colour of the look they were given in; they are given again when it changes.
void colorPicker(QComboBox* picker) {
  picker->setStyleSheet(
      QStringLiteral("QComboBox { border: none; background: transparent; color: %1; padding-left: 2px; }"
                     "QComboBox::drop-down { border: none; width: 14px; }")
          .arg(primaryTextColor().current().name()));
  // The list opens on the popovers' face, so the samples tinted for the bar show on it too.
  givePopoverColors(picker->view());
  // The drop-down list sits in a popup window of its own, whose frame needs the colours too. The
  // comparison keeps the window holding the bar from being recoloured by mistake.
  if (QWidget* list = picker->view()->window(); list != nullptr && list != picker->window()) givePopoverColors(list);
}

void tintTextSizeSymbol(QLabel* view) {
  if (const auto symbol = symbolImage("vorell.textsize", 17, 1, 17, 2)) {
    QImage tinted = tintedSymbol(*symbol, paletteGreen().current());
    // At a ratio of 2 an image 34 pixels wide shows 17 wide, which is the fixed size build() gives
    // the label.
    tinted.setDevicePixelRatio(2);
    view->setPixmap(QPixmap::fromImage(tinted));
  }
}

// The pop-up pickers of the bar all look alike: borderless, drawn on the bar's glass.
void flatten(QComboBox* picker, int contentWidth) {
  picker->setAttribute(Qt::WA_TranslucentBackground);
  // A click opens the list without taking the keyboard from the canvas, as the line-style
  // menu and the colours do; Tab still reaches the picker.
  picker->setFocusPolicy(Qt::TabFocus);
  colorPicker(picker);
  // The face holds the widest item and the arrow beside it.
  picker->setMinimumWidth(contentWidth + 20);
}

void flatten(QToolButton* picker) {
  picker->setAutoRaise(true);
  picker->setAttribute(Qt::WA_TranslucentBackground);
}

}  // namespace

// --- Fixed data --------------------------------------------------------------------------------

std::vector<std::pair<CanvasTool, QString>> EditorToolBar::toolTipList() {
  std::vector<std::pair<CanvasTool, QString>> list;
  for (CanvasTool tool : barTools) list.emplace_back(tool, canvasToolTip(tool, currentInterfaceLanguage()));
  return list;
}

// The picker's items come from here, but widthChosen() looks the chosen index up in lineWidths.
// Both lists must therefore hold the same widths in the same order.
std::vector<std::pair<double, QString>> EditorToolBar::lineWidthChoices() {
  const InterfaceLanguage language = currentInterfaceLanguage();
  return {{2, phrase(u"細線", u"Thin", language)},
          {4, phrase(u"中線", u"Medium", language)},
          {8, phrase(u"粗線", u"Thick", language)}};
}

std::optional<int> EditorToolBar::widthChoiceIndex(double lineWidth) {
  for (std::size_t index = 0; index < lineWidths.size(); ++index) {
    // Exact equality is meant: a width outside the list, say 5, has no index, and refresh() then
    // leaves the picker as it stands.
    if (lineWidths[index] == lineWidth) return static_cast<int>(index);
  }
  return std::nullopt;
}

// Unlike the widths, a text size always gets an index: sizes between or beyond the choices go to
// the nearest, as resizing text by its handles can give any size.
int EditorToolBar::textSizeIndex(double fontSize) {
  int best = 0;
  for (std::size_t index = 1; index < textSizes.size(); ++index) {
    // Strictly nearer only: on a tie the smaller size, met first, stays.
    if (std::abs(textSizes[index] - fontSize) < std::abs(textSizes[static_cast<std::size_t>(best)] - fontSize)) {
      best = static_cast<int>(index);
    }
  }
  return best;
}

// Picks the one group of style controls to show; the order of the tests is the rule. The blur tool
// and an active crop outrank the selection, and a selection made up of hiding marks outranks the
// step tool. A locked crop falls through, so with nothing special selected it ends at the marking
// controls.
EditorToolBar::ToolControls EditorToolBar::toolControlsFor(const ToolSituation& situation) {
  if (!situation.hasCanvas) return ToolControls::marking;
  if (situation.tool == Tool::blur) return ToolControls::hiding;
  if (situation.tool == Tool::crop && !situation.locked) return ToolControls::cropping;
  if (situation.selectionAllHiding) return ToolControls::hiding;
  if (situation.tool == Tool::step) return ToolControls::numbering;
  if (situation.selectionAllSteps) return ToolControls::numbering;
  return ToolControls::marking;
}

// --- Building the bar --------------------------------------------------------------------------

EditorToolBar::EditorToolBar(EditorWindowController& window, SettingsStore& settings)
    : window_(window), settings_(settings) {
  build();
}

EditorToolBar::~EditorToolBar() = default;

// Creates every control for both modes once, collects them left to right in a row, and puts them
// into one layout at the end. The order in which pieces are pushed is the order on screen. Which
// of them are visible is decided later by showVideoControls(), showToolControls() and fold().
void EditorToolBar::build() {
  const InterfaceLanguage language = currentInterfaceLanguage();
  // The handlers below may outlive this object, since the widgets belong to the window; each
  // checks this pointer before it acts.
  QPointer<EditorToolBar> self(this);
  auto makeButton = [](const QString& tip, const char* name, std::function<void()> action) {
    auto* button = new GlassButton(tip, std::move(action));
    button->setObjectName(QString::fromLatin1(name));
    return button;
  };

  std::vector<QWidget*> row;
  // Extra room is tied to the widget it follows, so that it can be taken away again while that
  // widget is hidden.
  std::vector<std::pair<QWidget*, int>> spacingAfter;
  for (const auto& [tool, tip] : toolTipList()) {
    // The tool travels as its number and toolPressed() turns it back into a tool.
    const int tag = static_cast<int>(tool);
    auto* button = makeButton(tip, "", [self, tag] {
      if (self) self->toolPressed(tag);
    });
    button->setObjectName(QStringLiteral("vorell.editor.tool.") + QString::fromLatin1(canvasToolCaseName(tool)));
    toolButtons_[tool] = button;
    // Pieces listed here vanish while a video is on show. Pieces in neither this list nor the
    // video list, such as undo and redo, stay in both modes.
    pictureControls_.push_back(button->glass());
    row.push_back(button->glass());
  }
  spacingAfter.emplace_back(row.back(), 14);

  colorRow_ = new ColorRow(settings_, true, this);
  colorRow_->view()->setObjectName(QStringLiteral("vorell.editor.colors"));
  for (std::size_t index = 0; index < colorRow_->swatches().size(); ++index) {
    colorRow_->swatches()[index]->setObjectName(QStringLiteral("vorell.editor.color.") + QString::number(index));
  }
  colorRow_->onChoose = [self](const RGBAColor& color) {
    if (self) self->colorChosen(color);
  };
  row.push_back(colorRow_->view());
  spacingAfter.emplace_back(row.back(), 10);

  widthPicker_ = new QComboBox;
  widthPicker_->setObjectName(QStringLiteral("vorell.editor.lineWidth"));
  for (const auto& [width, name] : lineWidthChoices()) {
    widthPicker_->addItem(sampleIcon(ArrowHeads::none, false, width, nullptr), QString(), width);
    // The items show a line sample and have no text, so the name is given for screen readers and
    // tool tips instead.
    widthPicker_->setItemData(widthPicker_->count() - 1, name, Qt::AccessibleTextRole);
    widthPicker_->setItemData(widthPicker_->count() - 1, name, Qt::ToolTipRole);
  }
  widthPicker_->setIconSize(QSize(34, 14));
  // Index 1 is the medium line, width 4, shown until the first refresh().
  widthPicker_->setCurrentIndex(1);
  widthPicker_->setToolTip(
      phrase(u"線條粗細：箭頭、方框、圓形", u"Line width of arrows, rectangles and ellipses", language));
  flatten(widthPicker_, 36);
  // activated fires for the user's choices alone. A signal for every index change would also
  // answer refresh(), which would then write the shown style back into the model.
  QObject::connect(widthPicker_, &QComboBox::activated, this, [self] {
    if (self) self->widthChosen();
  });

  lineStylePicker_ = new QToolButton;
  lineStylePicker_->setObjectName(QStringLiteral("vorell.editor.lineStyle"));
  lineStylePicker_->setPopupMode(QToolButton::InstantPopup);
  lineStylePicker_->setIconSize(QSize(34, 14));
  lineStylePicker_->setToolTip(
      phrase(u"線條樣式：箭頭的頭、實線或虛線", u"Line style: the heads of an arrow, solid or dashed", language));
  flatten(lineStylePicker_);
  auto* menu = new QMenu(lineStylePicker_);
  menu->setObjectName(QStringLiteral("vorell.editor.lineStyle.menu"));
  // Heads and dashes share one menu and one item list. The vorell.heads property set below tells
  // them apart, and the item's data is read as a number for heads and as a boolean for dashes.
  struct HeadItem {
    ArrowHeads heads;
    QString title;
    const char* name;
  };
  for (const HeadItem& item :
       {HeadItem{ArrowHeads::end, phrase(u"單箭頭", u"One head", language), "end"},
        HeadItem{ArrowHeads::both, phrase(u"雙箭頭", u"Two heads", language), "both"},
        HeadItem{ArrowHeads::none, phrase(u"無箭頭（直線）", u"No head (a line)", language), "none"}}) {
    QAction* action = menu->addAction(sampleIcon(item.heads, false, 4, nullptr), item.title);
    action->setObjectName(QStringLiteral("vorell.editor.lineStyle.") + QLatin1String(item.name));
    action->setCheckable(true);
    action->setData(QVariant::fromValue(static_cast<int>(item.heads)));
    action->setProperty("vorell.heads", true);
    lineStyleItems_.push_back(action);
  }
  menu->addSeparator();
  for (const bool dashed : {false, true}) {
    QAction* action =
        menu->addAction(sampleIcon(ArrowHeads::none, dashed, 4, nullptr),
                        dashed ? phrase(u"虛線", u"Dashed", language) : phrase(u"實線", u"Solid", language));
    action->setObjectName(QStringLiteral("vorell.editor.lineStyle.") +
                          (dashed ? QStringLiteral("dashed") : QStringLiteral("solid")));
    action->setCheckable(true);
    action->setData(dashed);
    action->setProperty("vorell.heads", false);
    lineStyleItems_.push_back(action);
  }
  QObject::connect(menu, &QMenu::triggered, this, [self](QAction* action) {
    if (self) {
      // The chosen action is left on the button as a property, where lineStyleChosen() picks it
      // up; it has to be set before that call.
      self->lineStylePicker_->setProperty("vorell.chosen", QVariant::fromValue(static_cast<QObject*>(action)));
      self->lineStyleChosen();
    }
  });
  givePopoverColors(menu);
  lineStylePicker_->setMenu(menu);
  // Both pickers sit in one strip so that showToolControls() can hide them together.
  linesGroup_ = makeGlassStrip({widthPicker_, lineStylePicker_}, 0, 8);
  linesGroup_->setObjectName(QStringLiteral("vorell.editor.lines"));
  row.push_back(linesGroup_);
  spacingAfter.emplace_back(row.back(), 10);

  hidingChoice_ = new HidingChoice(this);
  hidingChoice_->view()->setObjectName(QStringLiteral("vorell.editor.hiding"));
  hidingChoice_->onChoose = [self](Annotation::Hiding hiding) {
    if (self) self->hidingChosen(hiding);
  };
  row.push_back(hidingChoice_->view());
  spacingAfter.emplace_back(row.back(), 10);

  fontPicker_ = new QComboBox;
  fontPicker_->setObjectName(QStringLiteral("vorell.editor.textSize"));
  fontPicker_->setFont(interfaceFont(true, language, 13, FontWeight::medium));
  // The label drops any fraction of the size, while the item's data keeps the exact value.
  // fontChanged() goes by the index into textSizes, so items must be added in that order.
  for (double size : textSizes) fontPicker_->addItem(QString::number(static_cast<int>(size)), size);
  fontPicker_->setCurrentIndex(2);
  fontPicker_->setToolTip(phrase(u"文字大小（選取文字後也可以拖右下角的控制點）",
                                 u"Text size (selected text can also be resized by its corner handles)", language));
  // Room for two wide digits and 4 more, to which flatten() adds 20 for the arrow.
  flatten(fontPicker_, QFontMetrics(fontPicker_->font()).horizontalAdvance(QStringLiteral("96")) + 4);
  QObject::connect(fontPicker_, &QComboBox::activated, this, [self] {
    if (self) self->fontChanged();
  });
  textSizeSymbol_ = new QLabel;
  textSizeSymbol_->setObjectName(QStringLiteral("vorell.editor.textSize.symbol"));
  textSizeSymbol_->setAccessibleDescription(phrase(u"文字大小", u"Text size", language));
  tintTextSizeSymbol(textSizeSymbol_);
  textSizeSymbol_->setFixedSize(17, 17);
  textSizeGroup_ = makeGlassStrip({textSizeSymbol_, fontPicker_}, 2, 10);
  textSizeGroup_->setObjectName(QStringLiteral("vorell.editor.textSizeGroup"));
  row.push_back(textSizeGroup_);

  cropDoneButton_ = makeButton(phrase(u"裁切好了（Return）。Esc 放回原本的範圍",
                                      u"Done cropping (Return). Esc puts back the part there was", language),
                               "vorell.editor.cropDone", [self] {
                                 if (self) self->finishCropping();
                               });
  cropDoneButton_->configure("vorell.check", std::nullopt, phrase(u"完成", u"Done", language), std::nullopt,
                             successColor(), false, false);
  wholePictureButton_ = makeButton(phrase(u"不裁切，回到整張圖", u"Back to the whole picture, uncropped", language),
                                   "vorell.editor.wholePicture", [self] {
                                     if (self) self->keepWholePicture();
                                   });
  wholePictureButton_->configure("vorell.revert", std::nullopt, phrase(u"整張圖", u"Whole Picture", language),
                                 std::nullopt, warningColor(), false, false);
  // The two crop buttons share this holder, so one call shows or hides the pair.
  cropControls_ = new QWidget;
  cropControls_->setObjectName(QStringLiteral("vorell.editor.cropControls"));
  auto* cropRow = new QHBoxLayout(cropControls_);
  cropRow->setContentsMargins(0, 0, 0, 0);
  cropRow->setSpacing(6);
  cropRow->addWidget(cropDoneButton_->glass());
  cropRow->addWidget(wholePictureButton_->glass());
  row.push_back(cropControls_);

  // The video's pieces: the workbench's editing buttons, then the file's own.
  VideoWorkbench& videos = window_.videos();
  // Finds a workbench button by name and gives null for one the workbench doesn't have, so the bar
  // is built from whichever buttons exist.
  auto videoButton = [&videos](const std::string& name) -> GlassButton* {
    for (const auto& entry : videos.toolBar().buttons()) {
      if (entry.name == name) return entry.button;
    }
    return nullptr;
  };
  // Remembers what was placed here, so that the later loop over all workbench buttons doesn't add
  // the same button twice.
  std::vector<std::string> placed;
  for (const char* name : {"cut", "keep", "sound", "revert"}) {
    if (GlassButton* button = videoButton(name)) {
      row.push_back(button->glass());
      videoControls_.push_back(button->glass());
      placed.emplace_back(name);
    }
  }
  // With none of these buttons present, row.back() would be the crop controls, and the room would
  // be attached to the wrong piece.
  if (!videoControls_.empty()) spacingAfter.emplace_back(row.back(), 14);
  revealButton_ = makeButton(phrase(u"在檔案管理器顯示這個檔案", u"Show this file in the file manager", language),
                             "vorell.editor.reveal", [self] {
                               if (self) self->window_.handOuts().revealCapture();
                             });
  revealButton_->configure("vorell.folder", std::nullopt, std::nullopt, std::nullopt, accentColor(), false, false);
  row.push_back(revealButton_->glass());
  videoControls_.push_back(revealButton_->glass());

  // This empty widget takes all spare width, as it alone gets a stretch of 1 below; whatever
  // follows it is pushed to the right end.
  auto* flexible = new QWidget;
  flexible->setObjectName(QStringLiteral("vorell.editor.barSpace"));
  flexible->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  flexible->setMinimumWidth(0);
  row.push_back(flexible);

  undoButton_ = makeButton(phrase(u"復原（Ctrl+Z）", u"Undo (Ctrl+Z)", language), "vorell.editor.undo", [self] {
    if (self) self->window_.commands().undo();
  });
  undoButton_->setStandsOutWhenEnabled(true);
  undoButton_->configure("vorell.undo", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false);
  row.push_back(undoButton_->glass());
  redoButton_ =
      makeButton(phrase(u"重做（Ctrl+Shift+Z）", u"Redo (Ctrl+Shift+Z)", language), "vorell.editor.redo", [self] {
        if (self) self->window_.commands().redo();
      });
  redoButton_->setStandsOutWhenEnabled(true);
  redoButton_->configure("vorell.redo", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false);
  row.push_back(redoButton_->glass());
  spacingAfter.emplace_back(row.back(), 14);

  copyButton_ =
      makeButton(phrase(u"複製整張圖，連同標註（Ctrl+C）。選取的標註也會帶著，在 Vorell 裡按 Ctrl+V 就貼上它們",
                        u"Copy the whole picture with its annotations (Ctrl+C). Annotations selected go along: "
                        u"Ctrl+V in Vorell pastes them",
                        language),
                 "vorell.editor.copy", [self] {
                   if (self) self->window_.handOuts().copyPicture(true);
                 });
  copyButton_->configure("vorell.copy", std::nullopt, phrase(u"複製", u"Copy", language), accentColor(),
                         onColorForeground(), false, false);
  pictureControls_.push_back(copyButton_->glass());
  row.push_back(copyButton_->glass());
  saveAsButton_ =
      makeButton(phrase(u"另存為…（Ctrl+S）", u"Save As… (Ctrl+S)", language), "vorell.editor.saveAs", [self] {
        if (self) self->window_.handOuts().chooseExport();
      });
  saveAsButton_->configure("vorell.save.as", std::nullopt, std::nullopt, std::nullopt, accentColor(), false, false);
  pictureControls_.push_back(saveAsButton_->glass());
  row.push_back(saveAsButton_->glass());
  // The workbench's save buttons, and any it was given besides, stand with Save As.
  for (const auto& entry : videos.toolBar().buttons()) {
    // Takes what the first loop didn't place. New workbench buttons land here without any change
    // to the bar.
    if (entry.button == nullptr || std::find(placed.begin(), placed.end(), entry.name) != placed.end()) continue;
    row.push_back(entry.button->glass());
    videoControls_.push_back(entry.button->glass());
  }
  copyFileButton_ = makeButton(
      phrase(u"拷貝影片檔案，可以貼到其他地方。有還沒儲存的剪輯時，會先存成新影片再拷貝",
             u"Copy the video file, to paste elsewhere. With edits not yet saved, the video is first saved as a "
             u"new one, and that is copied",
             language),
      "vorell.editor.copyFile", [self] {
        if (self) self->window_.handOuts().copyVideoFile();
      });
  copyFileButton_->configure("vorell.copy.file", std::nullopt, phrase(u"拷貝檔案", u"Copy File", language),
                             accentColor(), onColorForeground(), false, false);
  row.push_back(copyFileButton_->glass());
  videoControls_.push_back(copyFileButton_->glass());

  readTextButton_ = makeButton(
      phrase(u"讀出圖片或影片目前畫面裡的字，複製到剪貼簿",
             u"Read the words in the picture, or in the frame of the video on show, and copy them", language),
      "vorell.editor.readText", [self] {
        if (self) self->window_.handOuts().readText();
      });
  readTextButton_->configure("vorell.text", std::nullopt, std::nullopt, std::nullopt, paletteCyan(), false, false);
  row.push_back(readTextButton_->glass());
  spacingAfter.emplace_back(row.back(), 14);
  historyButton_ = makeButton(phrase(u"顯示或隱藏最近擷取", u"Show or hide the recent captures", language),
                              "vorell.editor.toggleHistory", [self] {
                                if (self) self->window_.commands().toggleHistory();
                              });
  historyButton_->configure("vorell.sidebar", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false);
  row.push_back(historyButton_->glass());

  // On a narrow screen the buttons at the bar's end fold, the last first, into this button's
  // menu, so the window fits beside the bar's tools.
  moreButton_ =
      makeButton(phrase(u"更多按鈕：視窗太窄放不下的", u"More buttons: those the window is too narrow for", language),
                 "vorell.editor.more", [self] {
                   if (self) self->showMoreMenu();
                 });
  moreButton_->configure("vorell.down", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false);
  // Hidden until fold() has something to put into its menu.
  moreButton_->glass()->setVisible(false);
  row.push_back(moreButton_->glass());
  // The order is the folding order, from the bar's right end inwards: with two folded, the history
  // and text reading buttons are gone and Save As is the next to go. The titles serve as menu
  // entries, since most of these buttons show just a symbol.
  foldables_ = {{historyButton_, phrase(u"顯示或隱藏最近擷取", u"Show or hide the recent captures", language)},
                {readTextButton_, phrase(u"辨識文字", u"Recognize Text", language)},
                {saveAsButton_, phrase(u"另存為…", u"Save As…", language)},
                {copyButton_, phrase(u"複製", u"Copy", language)},
                {redoButton_, phrase(u"重做", u"Redo", language)},
                {undoButton_, phrase(u"復原", u"Undo", language)}};

  auto* stack = new QWidget;
  stack->setObjectName(QStringLiteral("vorell.editor.barRow"));
  auto* layout = new QHBoxLayout(stack);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  for (QWidget* view : row) {
    layout->addWidget(view, view == flexible ? 1 : 0);
    for (const auto& [after, extra] : spacingAfter) {
      if (after == view) {
        layout->addSpacing(extra);
        // Recorded in the same pass that adds the spacer, because refreshBarSpacing() finds a
        // spacer by the widget right before it. Nothing may be inserted between the two.
        barSpacings_.emplace_back(view, extra);
      }
    }
  }
  barRow_ = layout;
  glassBar_ = makeGlassBar(stack, true, 10, 12, 10, 12);
  glassBar_->setObjectName(QStringLiteral("vorell.editor.toolBar"));
}

GlassButton* EditorToolBar::toolButton(Tool tool) const {
  const auto found = toolButtons_.find(tool);
  // Null for a tool that has no button in the bar.
  return found == toolButtons_.end() ? nullptr : found->second;
}

// --- Showing and refreshing ----------------------------------------------------------------------

EditorToolBar::ToolControls EditorToolBar::toolControls() const {
  const CanvasView* canvas = window_.canvas();
  if (!canvas) return ToolControls::marking;
  const CanvasModel& model = canvas->model();
  // Asks the live model, so the answer can differ from the group visible until the next
  // showToolControls().
  return toolControlsFor(
      {true, model.tool(), model.isLocked(), model.selectionIsAllHiding(), model.selectionIsAllSteps()});
}

// Shows the group asked for, or none while a video is on show. Marking and numbering both keep the
// text size, and the line pickers belong to marking alone. The spacing is refreshed at the end
// because it depends on which pieces are hidden.
void EditorToolBar::showToolControls(ToolControls controls) {
  const bool video = showsVideo_;
  colorRow_->view()->setVisible(!video && controls != ToolControls::cropping);
  linesGroup_->setVisible(!video && controls == ToolControls::marking);
  textSizeGroup_->setVisible(!video && controls != ToolControls::hiding && controls != ToolControls::cropping);
  hidingChoice_->view()->setVisible(!video && controls == ToolControls::hiding);
  cropControls_->setVisible(!video && controls == ToolControls::cropping);
  refreshBarSpacing();
}

// Switches the bar between picture and video. The style groups aren't touched here, so
// showToolControls() has to follow; it reads the flag set on the first line.
void EditorToolBar::showVideoControls(bool isVideo) {
  showsVideo_ = isVideo;
  // This shows every piece of the mode, folded ones included; the fold below hides those again.
  for (QWidget* control : pictureControls_) control->setVisible(!isVideo);
  for (QWidget* control : videoControls_) control->setVisible(isVideo);
  // Another group of controls takes more or less room; folded buttons stay folded.
  if (fitWidth_ && !measuring_) {
    // Fitting starts over, because the other mode's controls may need more or fewer buttons
    // folded. It is skipped during measuring, where widestWidth() sets the fold itself and a fit
    // would falsify the result.
    fitInto(*fitWidth_);
  } else {
    fold(folded_);
  }
}

int EditorToolBar::barWidth() const {
  // Pieces shown or hidden before the window first shows leave the layouts' sizes as they were.
  for (QWidget* view = barRow_->parentWidget(); view != nullptr; view = view->parentWidget()) {
    // Each layout from the row up to the glass bar drops its cached size; one left out would still
    // report the former width.
    if (QLayout* layout = view->layout()) layout->invalidate();
    view->updateGeometry();
    if (view == glassBar_) break;
  }
  glassBar_->adjustSize();
  return static_cast<int>(std::ceil(static_cast<double>(glassBar_->sizeHint().width())));
}

// Folds the first count entries of foldables_ and unfolds the rest, with the count held between 0
// and the list's length. An unfolded button still stays hidden if the present mode has no use for
// it: Copy doesn't appear for a video at any count.
void EditorToolBar::fold(int count) {
  folded_ = std::clamp(count, 0, static_cast<int>(foldables_.size()));
  for (std::size_t index = 0; index < foldables_.size(); ++index) {
    GlassButton* button = foldables_[index].button;
    button->glass()->setVisible(static_cast<int>(index) >= folded_ && showsInThisMode(button));
  }
  moreButton_->glass()->setVisible(folded_ > 0);
  refreshBarSpacing();
}

bool EditorToolBar::showsInThisMode(GlassButton* button) const {
  // A button is ruled out by standing in the other mode's list, so one that stands in neither
  // shows for both.
  const auto& others = showsVideo_ ? pictureControls_ : videoControls_;
  return std::find(others.begin(), others.end(), button->glass()) == others.end();
}

// Keeps the width, so that a later change of mode can fit the bar again without being told. If the
// bar is too wide even with everything folded, the loop ends there and the bar stays wider than
// asked.
void EditorToolBar::fitInto(int width) {
  fitWidth_ = width;
  int count = 0;
  // Begins with nothing folded, so that buttons come back when the window has grown.
  fold(count);
  while (count < static_cast<int>(foldables_.size()) && barWidth() > width) fold(++count);
  // Measuring again brings the bar's size hints up to date at once, not at the next layout pass.
  (void)barWidth();
}

QMenu* EditorToolBar::moreMenu() const {
  return moreMenu_.data();
}

void EditorToolBar::showMoreMenu() {
  auto* menu = new QMenu(moreButton_);
  menu->setObjectName(QStringLiteral("vorell.editor.moreMenu"));
  // The menu is made anew for each opening and deletes itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // In the bar's order, left to right.
  for (int index = folded_ - 1; index >= 0; --index) {
    GlassButton* button = foldables_[static_cast<std::size_t>(index)].button;
    // A folded button that has no use in this mode would otherwise turn up in the menu, as Save As
    // would for a video.
    if (!showsInThisMode(button)) continue;
    QAction* action = menu->addAction(foldables_[static_cast<std::size_t>(index)].title);
    action->setObjectName(button->objectName());
    // Copied when the menu opens; a change of state while it is open doesn't reach the entry.
    action->setEnabled(button->isEnabled());
    QPointer<GlassButton> pressed(button);
    QObject::connect(action, &QAction::triggered, button, [pressed] {
      // Clicking the real button keeps one path for both, so the entry does whatever the button
      // does.
      if (pressed) pressed->click();
    });
  }
  givePopoverColors(menu);
  moreMenu_ = menu;
  menu->popup(moreButton_->mapToGlobal(QPoint(0, moreButton_->height())));
}

// Shows each layout in turn on the real widgets, measures it and puts the former state back. The
// result is a minimum width for the window, so that changing the tool or going from picture to
// video doesn't make it too narrow.
double EditorToolBar::widestWidth() {
  // The bar must fit whichever group of controls shows, picture or video, with every button that
  // can fold folded: the widest such layout sets the minimum.
  double widest = 0;
  const bool video = showsVideo_;
  const ToolControls shown = toolControls();
  const int folded = folded_;
  // Set before the first switch, so that showVideoControls() doesn't fit the bar to the window's
  // present width in between.
  measuring_ = true;
  for (bool measuringVideo : {false, true}) {
    showVideoControls(measuringVideo);
    // Folded again for each mode, since these buttons don't count towards the minimum.
    fold(static_cast<int>(foldables_.size()));
    for (ToolControls controls :
         {ToolControls::marking, ToolControls::numbering, ToolControls::hiding, ToolControls::cropping}) {
      showToolControls(controls);
      // Four more than measured, as a margin against rounding in the layout.
      widest = std::max(widest, static_cast<double>(barWidth()) + 4);
      // With a video the four groups are all hidden, so each would measure the same and one pass
      // is enough.
      if (measuringVideo) break;
    }
  }
  // The mode is restored before the group, because showToolControls() depends on it. Measuring
  // stays on until both are done, and the former fold is put back last.
  showVideoControls(video);
  showToolControls(shown);
  measuring_ = false;
  fold(folded);
  return widest;
}

void EditorToolBar::refreshBarSpacing() {
  // Visibility can change before build() has made the row; there is no spacing to adjust then.
  if (barRow_ == nullptr) return;
  for (int index = 0; index < barRow_->count(); ++index) {
    QLayoutItem* item = barRow_->itemAt(index);
    QSpacerItem* spacer = item->spacerItem();
    // A spacer belongs to the widget right before it, so an entry without a predecessor is passed
    // over.
    if (spacer == nullptr || index == 0) continue;
    QWidget* before = barRow_->itemAt(index - 1)->widget();
    for (const auto& [view, extra] : barSpacings_) {
      if (view != before) continue;
      // A hidden piece takes its room with it, as the stack's own spacing does.
      const bool shown = !view->isHidden();
      // isHidden() is true just for a piece hidden on its own account. isVisible() would also be
      // false for every piece before the window first shows, and all the room would be lost.
      spacer->changeSize(shown ? extra : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
  }
  // A spacer's new size takes effect only once the layout is invalidated.
  barRow_->invalidate();
}

// The style the controls should display: that of the first selected mark in the model's order, or
// the model's own style without a selection. With several marks selected the others aren't
// considered. There must be a canvas, as it is used unchecked.
AnnotationStyle EditorToolBar::shownStyle() const {
  const CanvasModel& model = window_.canvas()->model();
  for (const SharedAnnotation& mark : model.shown()) {
    if (model.selectedIDs().count(mark->id()) != 0) return mark->style();
  }
  return model.style();
}

// Brings the bar up to date with the window. The history and text reading buttons are set in every
// case; after that a video and a picture take separate ways, and with neither on show the rest
// stays as it was.
void EditorToolBar::refresh(bool historyHidden, bool readingText) {
  historyButton_->configure("vorell.sidebar", std::nullopt, std::nullopt, std::nullopt,
                            historyHidden ? secondaryTextColor() : accentColor(), false, false);
  readTextButton_->setEnabled(!readingText);
  const EditorShownCapture& shownCapture = window_.shown();
  if (shownCapture.videoURL()) {
    const VideoWorkbench& videos = window_.videos();
    const auto& session = videos.session();
    // While the workbench is saving, the edit must stay as it is, so undo and redo are off.
    undoButton_->setEnabled(session && session->history().canUndo() && !videos.isSaving());
    redoButton_->setEnabled(session && session->history().canRedo() && !videos.isSaving());
    // Without a session the video counts as unedited.
    const bool original = !session || session->currentEdit().isOriginal();
    const QString words = phrase(u"拷貝檔案", u"Copy File", currentInterfaceLanguage());
    // The filled look marks the button as the main action while there are no edits; with edits it
    // turns plain.
    if (original) {
      copyFileButton_->configure("vorell.copy.file", std::nullopt, words, accentColor(), onColorForeground(), false,
                                 false);
    } else {
      copyFileButton_->configure("vorell.copy.file", std::nullopt, words, std::nullopt, accentColor(), false, false);
    }
    return;
  }
  const std::shared_ptr<EditorDocument>& document = shownCapture.document();
  if (!shownCapture.canvas() || !document) return;

  const bool editable = shownCapture.takesEdits();
  const CanvasModel& model = shownCapture.canvas()->model();
  const AnnotationStyle shown = shownStyle();
  colorRow_->choose(shown.color, editable);
  // Setting an index here doesn't run widthChosen(), which is connected to the user's activation
  // alone. The same holds for the text size below.
  if (const auto index = widthChoiceIndex(shown.lineWidth)) widthPicker_->setCurrentIndex(*index);
  refreshLineStyleFace(shown);
  fontPicker_->setCurrentIndex(textSizeIndex(shown.fontSize));
  showToolControls(toolControls());

  // Starts with the model's choice, and the first selected mark that hides something overrides it.
  // Selected marks without a hiding kind are passed over, so an arrow selected along with a
  // blurred area doesn't matter.
  Annotation::Hiding hiding = model.hiding();
  for (const SharedAnnotation& mark : model.shown()) {
    if (model.selectedIDs().count(mark->id()) == 0) continue;
    if (const auto kind = mark->hidingKind()) {
      hiding = *kind;
      break;
    }
  }
  hidingChoice_->markChosen(hiding, editable);
  // Goes by the committed edit: a crop frame just being drawn doesn't enable the button until it
  // is in the history.
  wholePictureButton_->setEnabled(document->history().current.crop.has_value());
  refreshToolButtons(editable);
  widthPicker_->setEnabled(editable);
  lineStylePicker_->setEnabled(editable);
  fontPicker_->setEnabled(editable);
  undoButton_->setEnabled(editable && document->history().canUndo());
  redoButton_->setEnabled(editable && document->history().canRedo());
}

void EditorToolBar::refreshToolButtons(bool editable) {
  const CanvasModel& model = window_.canvas()->model();
  for (const auto& [tool, button] : toolButtons_) {
    std::string symbol = canvasToolImageName(tool);
    // The one tool whose symbol depends on a setting: it shows the way of hiding the model will
    // use.
    if (tool == Tool::blur && model.hiding() == Annotation::Hiding::block) symbol = "vorell.tool.block";
    // With a picture that can't be edited no tool is shown as chosen, even though the model still
    // has one.
    const bool chosen = editable && model.tool() == tool;
    if (chosen) {
      button->configure(symbol, std::nullopt, std::nullopt, canvasToolColor(tool), onColorForeground(), false, false);
    } else {
      button->configure(symbol, std::nullopt, std::nullopt, std::nullopt, canvasToolColor(tool), false, false);
    }
    button->setEnabled(editable);
  }
}

// Draws again whatever had a colour baked in, from the data stored in the items, so choices and
// checks are untouched.
void EditorToolBar::followAppearance() {
  // Views given a named text colour and symbol buttons follow by themselves; these were
  // coloured once when the bar was built.
  colorPicker(widthPicker_);
  // Both pickers are passed whole, since colorPicker() also recolours their lists.
  colorPicker(fontPicker_);
  givePopoverColors(lineStylePicker_->menu());
  for (int index = 0; index < widthPicker_->count(); ++index) {
    widthPicker_->setItemIcon(index,
                              sampleIcon(ArrowHeads::none, false, widthPicker_->itemData(index).toDouble(), nullptr));
  }
  for (QAction* item : lineStyleItems_) {
    if (item->property("vorell.heads").toBool()) {
      item->setIcon(sampleIcon(static_cast<ArrowHeads>(item->data().toInt()), false, 4, nullptr));
    } else {
      item->setIcon(sampleIcon(ArrowHeads::none, item->data().toBool(), 4, nullptr));
    }
  }
  // shownStyle() needs a canvas; without one the face keeps its former icon until the next
  // refresh().
  if (window_.canvas()) refreshLineStyleFace(shownStyle());
  tintTextSizeSymbol(textSizeSymbol_);
}

void EditorToolBar::refreshLineStyleFace(const AnnotationStyle& shown) {
  // Drawn for the button's own pixel ratio and at a fixed width of 4, whatever the shown width, so
  // that the style stays readable.
  lineStylePicker_->setIcon(sampleIcon(shown.arrowHeads, shown.isDashed, 4, lineStylePicker_));
  // The items aren't in an action group, so this loop settles the checks, one for the heads and
  // one for the dashes. setChecked() doesn't emit triggered, so no choice is made by it.
  for (QAction* item : lineStyleItems_) {
    if (item->property("vorell.heads").toBool()) {
      item->setChecked(item->data().toInt() == static_cast<int>(shown.arrowHeads));
    } else {
      item->setChecked(item->data().toBool() == shown.isDashed);
    }
  }
}

// --- Tools and styles ------------------------------------------------------------------------------

void EditorToolBar::toolPressed(int tag) {
  CanvasView* canvas = window_.canvas();
  if (!canvas) return;
  // A number that matches no known tool leaves this at the select tool.
  Tool tool = Tool::select;
  for (Tool known : allCanvasTools) {
    if (static_cast<int>(known) == tag) tool = known;
  }
  CanvasModel& model = canvas->model();
  // Pressing the crop button again while cropping ends it through the same call as Done, instead
  // of choosing the tool anew.
  if (tool == Tool::crop && model.tool() == Tool::crop) {
    model.endCropping(false);
  } else {
    model.setTool(tool);
  }
  // The press may have taken the keyboard to the bar; it goes back to the canvas, so that the next
  // keys reach the picture.
  canvas->setFocus(Qt::OtherFocusReason);
  window_.refreshToolBar();
}

void EditorToolBar::finishCropping() {
  CanvasView* canvas = window_.canvas();
  if (!canvas) return;
  canvas->model().endCropping(false);
  canvas->setFocus(Qt::OtherFocusReason);
  window_.refreshToolBar();
}

// Acts on the model and leaves the keyboard where it is, unlike finishCropping().
void EditorToolBar::keepWholePicture() {
  CanvasView* canvas = window_.canvas();
  if (!canvas) return;
  canvas->model().keepWholePicture();
  window_.refreshToolBar();
}

void EditorToolBar::widthChosen() {
  CanvasView* canvas = window_.canvas();
  if (!canvas) return;
  // Without a current item the index is -1 and becomes 0. The line below caps it at the last
  // width, so the lookup stays in range.
  const int index = std::max(0, widthPicker_->currentIndex());
  const double width = lineWidths[static_cast<std::size_t>(std::min<int>(index, lineWidths.size() - 1))];
  CanvasModel& model = canvas->model();
  // Starts from the model's own style and changes a single field, so the other traits of a
  // selected mark aren't taken over. The width then goes to the model twice: into the style that
  // holds without a selection, and as a change of its own through applyLineWidth(). The other
  // style choices below follow the same pattern.
  AnnotationStyle style = model.style();
  style.lineWidth = width;
  model.setStyle(style);
  model.applyLineWidth(width);
  canvas->setFocus(Qt::OtherFocusReason);
  window_.refreshToolBar();
}

void EditorToolBar::lineStyleChosen() {
  CanvasView* canvas = window_.canvas();
  if (!canvas) return;
  auto* item = qobject_cast<QAction*>(lineStylePicker_->property("vorell.chosen").value<QObject*>());
  // Nothing was chosen yet, or the item carries no data; the style is left alone.
  if (item == nullptr || !item->data().isValid()) return;
  CanvasModel& model = canvas->model();
  AnnotationStyle style = model.style();
  if (item->property("vorell.heads").toBool()) {
    const int raw = item->data().toInt();
    // A number that matches no known kind of head falls back on a single head at the end.
    ArrowHeads heads = ArrowHeads::end;
    for (ArrowHeads known : allArrowHeads) {
      if (static_cast<int>(known) == raw) heads = known;
    }
    style.arrowHeads = heads;
    model.setStyle(style);
    model.applyArrowHeads(heads);
  } else {
    // The style stays a local copy until setStyle(), and the heads in it are kept as they were.
    style.isDashed = item->data().toBool();
    model.setStyle(style);
    model.applyDashed(style.isDashed);
  }
  window_.refreshToolBar();
}

void EditorToolBar::fontChanged() {
  CanvasView* canvas = window_.canvas();
  if (!canvas) return;
  // Range handling is the same as for the line widths: -1 becomes 0, and the last size is the
  // upper limit.
  const int index = std::max(0, fontPicker_->currentIndex());
  const double size = textSizes[static_cast<std::size_t>(std::min<int>(index, textSizes.size() - 1))];
  CanvasModel& model = canvas->model();
  AnnotationStyle style = model.style();
  style.fontSize = size;
  model.setStyle(style);
  model.applyFontSize(size);
  canvas->setFocus(Qt::OtherFocusReason);
  window_.refreshToolBar();
}

void EditorToolBar::colorChosen(const RGBAColor& color) {
  CanvasView* canvas = window_.canvas();
  if (!canvas) return;
  CanvasModel& model = canvas->model();
  AnnotationStyle style = model.style();
  style.color = color;
  model.setStyle(style);
  model.applyColor(color);
  // The refresh makes the colour row show what the model now holds, rather than trusting the
  // click.
  window_.refreshToolBar();
}

void EditorToolBar::hidingChosen(Annotation::Hiding hiding) {
  CanvasView* canvas = window_.canvas();
  if (!canvas) return;
  // Hiding isn't part of the annotation style, so a single call passes it to the model and no
  // style is rewritten.
  canvas->model().chooseHiding(hiding);
  window_.refreshToolBar();
}

}  // namespace Vorell
