#pragma once

#include "VorellCore/Canvas/CanvasTool.h"
#include "VorellCore/Marks/RGBAColor.h"
#include "VorellCore/Marks/SharedAnnotation.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QScreen;
class QTimer;

namespace Vorell {

class CanvasView;
class ColorRow;
class EditorDocument;
class GlassButton;
class SettingsStore;

// Drawing on the screen while recording: a sheet lies over the recorded area for the whole take
// with the picture canvas on a blank document of the area's size, and is let into the video.
// While drawing is off the sheet lets every press through, so the desktop is used as usual and
// the marks stay; while it is on, the sheet takes the mouse and a palette of tools, colours,
// undo, clear and done hangs over the recording toolbar. Marks fade away after the lifetime the
// settings give. Main thread only.
//
// Without a compositing manager the sheet cannot be see-through: turning drawing on pictures
// the area and shows that still picture under the marks (so the video holds it while the user
// draws); turning it off cuts the sheet to the pixels its marks touch, so the live screen shows
// around them, and see-through marks are blended over that picture.
class ScreenDraw : public QObject {
  Q_OBJECT

public:
  class Sheet;
  class PointerWatcher;

  // When a mark was first seen (seconds of `clock`) and the alpha it fades from.
  struct Born {
    double time = 0;
    double alpha = 1;
    // The alpha the last fade step gave the mark; a different one on the mark means the user
    // gave it a new colour, whose alpha it then fades from.
    std::optional<double> faded;
  };

  // `frame` is the recorded area in Qt's global coordinates (points, y downwards).
  ScreenDraw(SettingsStore& settings, const QRectF& frame, bool translucent);
  ~ScreenDraw() override;
  ScreenDraw(const ScreenDraw&) = delete;
  ScreenDraw& operator=(const ScreenDraw&) = delete;

  // The sheet's window; shown by the owner, and handed to the recorder as the one window of the
  // application let into the video.
  QWidget* sheet() const;
  // Called by the palette's Done button.
  std::function<void()> onDone;
  bool isDrawing() const { return isDrawing_; }

  // `anchor` is the recording toolbar's window the palette hangs over, `screen` the recorded one.
  void setDrawingActive(bool active, QWidget* anchor, QScreen* screen);
  // Places the palette against the anchor again (the toolbar moved); nothing while not drawing.
  void followAnchor(QWidget* anchor, QScreen* screen);
  // Stops the fading, ends text editing and puts the palette and the sheet away; the marks stay.
  void close();

  // The palette's actions.
  void toolPressed(int tag);
  void undoLast();
  void clearPressed();
  void donePressed();
  void colorChosen(const RGBAColor& color);

  // After every applied, undone or faded edit of the document.
  void marksChanged();
  // One step of the fade at a time of `clock`.
  void fadeMarks(double now);
  void refreshPalette();

  // Seconds on a clock that only moves forward; the wall clock unless a check sets another.
  std::function<double()> clock;

  // For the owner and for checks.
  const std::shared_ptr<EditorDocument>& document() const { return document_; }
  CanvasView* canvas() const;
  QWidget* palette() const { return palette_; }
  const std::map<CanvasTool, GlassButton*>& toolButtons() const { return toolButtons_; }
  GlassButton* undoButton() const { return undoButton_; }
  GlassButton* clearButton() const { return clearButton_; }
  GlassButton* doneButton() const { return doneButton_; }
  ColorRow* colorRow() const { return colorRow_; }
  const std::map<QUuid, Born>& born() const { return born_; }
  bool fades() const { return paling_ != nullptr; }
  // The still picture under the marks, without a compositing manager, while one is held.
  const QImage& still() const;
  // The sheet's pixels that show, from its top-left corner; the whole sheet through a
  // compositing manager.
  QRegion shownPixels() const;

  // The tools the palette offers, in its order.
  static const std::vector<CanvasTool>& offeredTools();

private:
  void buildDrawPalette();
  void placePalette(QWidget* anchor, QScreen* screen);
  void reshapeSheet();
  // Brings each mark's touched pixels up to date; a mark measured before is measured again only
  // when more than its colour changed. Without a compositing manager only.
  void measureMarks();

  SettingsStore& settings_;
  std::shared_ptr<EditorDocument> document_;
  std::unique_ptr<Sheet> sheet_;
  // Owned by the sheet.
  CanvasView* canvas_ = nullptr;
  std::unique_ptr<PointerWatcher> pointer_;
  QPointer<QWidget> palette_;
  std::map<CanvasTool, GlassButton*> toolButtons_;
  ColorRow* colorRow_ = nullptr;
  GlassButton* undoButton_ = nullptr;
  GlassButton* clearButton_ = nullptr;
  GlassButton* doneButton_ = nullptr;
  bool isDrawing_ = false;
  bool translucent_;
  std::map<QUuid, Born> born_;
  // The sheet pixels each mark touches, with the mark as measured. Fading changes a mark's
  // colour many times a second but not its pixels.
  struct Touched {
    SharedAnnotation measured;
    QRegion pixels;
  };
  std::map<QUuid, Touched> touched_;
  double measuredRatio_ = 0;
  std::unique_ptr<QTimer> paling_;
};

}  // namespace Vorell
