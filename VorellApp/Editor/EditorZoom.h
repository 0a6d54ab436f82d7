#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QSlider>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace Vorell {

class PictureFrame;
class Popover;
class SettingsStore;
class ZoomingScrollView;

// Every way the editor's picture zoom changes: the menu commands and readout buttons, the
// zoom-options popover, the opening zoom, following the crop, and whether the wheel zooms.
// Zooms set here are limited to 0.05 … 8 and, unless said otherwise, centred at the middle
// of the visible area. Without a picture frame in the scroll view nothing changes.
class EditorZoom : public QObject {
  Q_OBJECT

public:
  EditorZoom(ZoomingScrollView* scrollView, std::shared_ptr<SettingsStore> settings, QObject* parent = nullptr);

  // Told after every zoom change; the window refreshes its readout here.
  std::function<void()> onZoomChanged;
  // Lays the window out before the opening zoom, so that the scroll view has its final size.
  std::function<void()> layoutWorkspace;
  // The view that cross-fades when the crop changes the shown part; the scroll view when none.
  QPointer<QWidget> room;

  ZoomingScrollView* scrollView() const { return scrollView_; }
  // The scroll view's document when it is a picture frame.
  PictureFrame* pictureFrame() const;

  double magnification() const;
  void setZoom(double zoom);
  void stepZoom(double (*step)(double));
  void zoomIn();
  void zoomOut();
  void showActualSize();
  void fitPicture();
  // Shrink-to-fit or actual size by the setting, centred on the picture.
  void applyOpeningZoom();
  void applyZoom(bool shrink);

  // What the crop asks the frame to show.
  struct CropState {
    QSizeF pictureSize;
    std::optional<QRectF> crop;
    bool cropToolActive = false;
    bool canvasLocked = false;
  };
  // The frame shows the whole picture while cropping, else the crop; in a visible window
  // the change cross-fades and the picture is fitted again.
  void followCrop(const CropState& state);

  // Whether a wheel event zooms, by the setting: with Alt, with Ctrl, or always except
  // with Shift held or for a trackpad gesture.
  bool wheelZooms(Qt::KeyboardModifiers modifiers, bool isGesture) const;

  // The popover with "Zoom to Fit", "Actual Size", the zoom slider and the shrink check box.
  Popover* buildZoomOptions(QWidget* anchor);
  // The open popover's slider, none once it closed.
  QSlider* zoomSlider() const { return zoomSlider_; }
  // Slider positions are thousandths of the slider's 0 … 1.
  static constexpr int sliderSteps = 1000;
  void sliderMoved(int position);
  void shrinkToggled(bool on);
  // Moves an open slider to the zoom and tells the window.
  void refreshZoomReadout();

private:
  ZoomingScrollView* scrollView_;
  std::shared_ptr<SettingsStore> settings_;
  QPointer<QSlider> zoomSlider_;
};

}  // namespace Vorell
