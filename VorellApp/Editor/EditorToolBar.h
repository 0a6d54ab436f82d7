#pragma once

#include "VorellCore/Canvas/CanvasTool.h"
#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Marks/AnnotationStyle.h"
#include "VorellCore/Marks/RGBAColor.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;
class QWidget;

namespace Vorell {

class ColorRow;
class EditorWindowController;
class GlassButton;
class HidingChoice;
class SettingsStore;

// The editor window's glass tool bar along the top: the ten tools, the style controls of the
// tool or selection at hand (colours, line width and style, text size, hiding, or the crop's
// buttons), undo and redo, copy and save as, reading text, and the recent captures' switch.
// It shows the capture on show and turns its controls into edits of it; the buttons that act
// on the whole window call the window's parts. Main thread only.
class EditorToolBar : public QObject {
  Q_OBJECT

public:
  using Tool = CanvasTool;

  // The group of style controls on show.
  enum class ToolControls { marking, numbering, hiding, cropping };

  // The ten tools of the bar, in bar order (the eraser has no button).
  static constexpr std::array<Tool, 10> barTools{Tool::select,  Tool::arrow, Tool::step,      Tool::rectangle,
                                                 Tool::ellipse, Tool::pen,   Tool::highlight, Tool::text,
                                                 Tool::blur,    Tool::crop};
  // The line widths of the width picker, in points.
  static constexpr std::array<double, 3> lineWidths{2, 4, 8};
  // The sizes of the text-size picker, in points.
  static constexpr std::array<double, 8> textSizes{12, 16, 20, 28, 36, 48, 72, 96};

  // --- Pure rules, exposed for checks ----------------------------------------------------
  // The width picker's entry for a line width: only an exact match selects one.
  static std::optional<int> widthChoiceIndex(double lineWidth);
  // The text-size picker's entry nearest to a font size; a tie goes to the smaller size.
  static int textSizeIndex(double fontSize);
  // Which group of style controls shows, first match winning.
  struct ToolSituation {
    bool hasCanvas = false;
    Tool tool = Tool::select;
    bool locked = false;
    bool selectionAllHiding = false;
    bool selectionAllSteps = false;
  };
  static ToolControls toolControlsFor(const ToolSituation& situation);
  // The tool's tip in the interface language; the tools of the bar in their order.
  static std::vector<std::pair<Tool, QString>> toolTipList();
  // The three line widths with their names.
  static std::vector<std::pair<double, QString>> lineWidthChoices();

  // Builds the bar's widgets; the window places `view()` and its widget tree owns them.
  EditorToolBar(EditorWindowController& window, SettingsStore& settings);
  ~EditorToolBar() override;

  QWidget* view() const { return glassBar_; }
  // The controls that show only while a picture is on show, and only while a video is.
  const std::vector<QWidget*>& pictureControls() const { return pictureControls_; }
  const std::vector<QWidget*>& videoControls() const { return videoControls_; }
  // Shows the pieces of a video (true) or of a picture (false).
  void showVideoControls(bool isVideo);

  // The group for the canvas on show.
  ToolControls toolControls() const;
  void showToolControls(ToolControls controls);
  // The bar's width with the widest group of controls on show, in points: the window's
  // narrowest.
  double widestWidth();
  // Fits the bar into a width (in points): the buttons at its end fold, the last first, into
  // the menu of a button of their own, and come back as room allows.
  void fitInto(int width);
  int foldedCount() const { return folded_; }
  GlassButton* moreButton() const { return moreButton_; }
  // The folded buttons' menu while it is open.
  QMenu* moreMenu() const;
  void showMoreMenu();
  // Shows the state of the window and of the capture on show: the recent captures' switch,
  // the reading of text, and with a canvas the chosen tool, the style of the selection or
  // the tool, the crop, and whether undo and redo may run.
  void refresh(bool historyHidden, bool readingText);
  // The desktop's look changed: the pieces coloured once when the bar was built are
  // coloured again.
  void followAppearance();

  // --- The controls' actions ---------------------------------------------------------------
  void toolPressed(int tag);
  void finishCropping();
  void keepWholePicture();
  void widthChosen();
  void lineStyleChosen();
  void fontChanged();
  void colorChosen(const RGBAColor& color);
  void hidingChosen(Annotation::Hiding hiding);

  // --- For checks ---------------------------------------------------------------------------
  GlassButton* toolButton(Tool tool) const;
  ColorRow* colorRow() const { return colorRow_; }
  HidingChoice* hidingChoice() const { return hidingChoice_; }
  QComboBox* widthPicker() const { return widthPicker_; }
  QToolButton* lineStylePicker() const { return lineStylePicker_; }
  QComboBox* fontPicker() const { return fontPicker_; }
  QWidget* linesGroup() const { return linesGroup_; }
  QWidget* textSizeGroup() const { return textSizeGroup_; }
  QWidget* cropControls() const { return cropControls_; }
  GlassButton* undoButton() const { return undoButton_; }
  GlassButton* redoButton() const { return redoButton_; }
  GlassButton* wholePictureButton() const { return wholePictureButton_; }
  GlassButton* readTextButton() const { return readTextButton_; }
  GlassButton* revealButton() const { return revealButton_; }
  GlassButton* copyFileButton() const { return copyFileButton_; }

private:
  void build();
  void refreshToolButtons(bool editable);
  void refreshBarSpacing();
  // Folds the first `count` of the buttons that can fold.
  void fold(int count);
  // Whether a button belongs to the controls of what is on show (picture or video).
  bool showsInThisMode(GlassButton* button) const;
  int barWidth() const;
  void refreshLineStyleFace(const AnnotationStyle& shown);
  // The style of the first selected mark, else the canvas's.
  AnnotationStyle shownStyle() const;

  EditorWindowController& window_;
  SettingsStore& settings_;
  QWidget* glassBar_ = nullptr;
  std::map<Tool, GlassButton*> toolButtons_;
  ColorRow* colorRow_ = nullptr;
  QComboBox* widthPicker_ = nullptr;
  QToolButton* lineStylePicker_ = nullptr;
  std::vector<QAction*> lineStyleItems_;
  QComboBox* fontPicker_ = nullptr;
  QLabel* textSizeSymbol_ = nullptr;
  HidingChoice* hidingChoice_ = nullptr;
  QWidget* linesGroup_ = nullptr;
  QWidget* textSizeGroup_ = nullptr;
  QWidget* cropControls_ = nullptr;
  GlassButton* cropDoneButton_ = nullptr;
  GlassButton* wholePictureButton_ = nullptr;
  GlassButton* undoButton_ = nullptr;
  GlassButton* redoButton_ = nullptr;
  GlassButton* copyButton_ = nullptr;
  GlassButton* saveAsButton_ = nullptr;
  GlassButton* historyButton_ = nullptr;
  GlassButton* readTextButton_ = nullptr;
  GlassButton* revealButton_ = nullptr;
  GlassButton* copyFileButton_ = nullptr;
  std::vector<QWidget*> pictureControls_;
  std::vector<QWidget*> videoControls_;
  bool showsVideo_ = false;
  // The extra room after some pieces of the bar; it goes with its piece when the piece hides.
  std::vector<std::pair<QWidget*, int>> barSpacings_;
  QHBoxLayout* barRow_ = nullptr;
  // The buttons that fold on a narrow window, in the order they fold, with their menu titles.
  struct Foldable {
    GlassButton* button;
    QString title;
  };
  std::vector<Foldable> foldables_;
  GlassButton* moreButton_ = nullptr;
  QPointer<QMenu> moreMenu_;
  int folded_ = 0;
  std::optional<int> fitWidth_;
  bool measuring_ = false;
};

}  // namespace Vorell
