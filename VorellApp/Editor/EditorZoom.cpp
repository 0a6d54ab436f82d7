/*
 * Turns zoom commands, the slider, the opening of a picture and crop changes into a magnification
 * and a scroll position on the scroll view. The commands meet in setZoom, which limits the value;
 * opening and crop changes go through applyZoom, which also centres the picture. The zoom itself
 * is kept by the scroll view and the preferences by settings_, and both are asked anew at each
 * use. refreshZoomReadout brings an open slider and the window's readout into line afterwards.
 */
#include "VorellApp/Editor/EditorZoom.h"

#include "VorellApp/Editor/PictureFrame.h"
#include "VorellApp/Editor/RoomFade.h"
#include "VorellApp/Editor/ZoomingScrollView.h"
#include "VorellApp/Interface/Popover.h"
#include "VorellCore/Interface/PictureFraming.h"
#include "VorellCore/Interface/ZoomScale.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace Vorell {

EditorZoom::EditorZoom(ZoomingScrollView* scrollView, std::shared_ptr<SettingsStore> settings, QObject* parent)
    : QObject(parent), scrollView_(scrollView), settings_(std::move(settings)) {
  // These handlers hold a bare this, and unlike the connections below they are not cut when this
  // object is deleted, so it must last as long as the scroll view can call them.
  scrollView_->wheelZooms = [this](Qt::KeyboardModifiers modifiers, bool isGesture) {
    return wheelZooms(modifiers, isGesture);
  };
  scrollView_->wheelStep = [this] { return settings_->editorWheelStep(); };
  scrollView_->onZoom = [this] { refreshZoomReadout(); };
  // Redraws the edge only when the zoom changed since it last drew it, never for scrolling.
  connect(scrollView_, &ZoomingScrollView::boundsChanged, this, [this] {
    if (PictureFrame* frame = pictureFrame()) frame->refreshEdge(false);
  });
  connect(scrollView_, &ZoomingScrollView::magnificationEnded, this, &EditorZoom::refreshZoomReadout);
}

PictureFrame* EditorZoom::pictureFrame() const {
  // Looked up at each call because a newly opened capture brings a new frame. The cast gives null
  // both for no document and for a view of another kind.
  return qobject_cast<PictureFrame*>(scrollView_->documentView());
}

double EditorZoom::magnification() const {
  return scrollView_->magnification();
}

void EditorZoom::setZoom(double zoom) {
  if (!pictureFrame()) return;
  scrollView_->setMagnification(ZoomScale::clamp(zoom));
  refreshZoomReadout();
}

void EditorZoom::stepZoom(double (*step)(double)) {
  setZoom(step(magnification()));
}

void EditorZoom::zoomIn() {
  stepZoom(&ZoomScale::stepUp);
}

void EditorZoom::zoomOut() {
  stepZoom(&ZoomScale::stepDown);
}

void EditorZoom::showActualSize() {
  setZoom(1);
}

void EditorZoom::fitPicture() {
  PictureFrame* frame = pictureFrame();
  if (!frame) return;
  setZoom(PictureFraming::fitZoom(frame->part().size(), QSizeF(scrollView_->size()), false));
}

void EditorZoom::applyOpeningZoom() {
  applyZoom(settings_->editorShrinksToFit());
}

void EditorZoom::applyZoom(bool shrink) {
  // Has to come before the scroll view is measured, or the fit would be worked out from an
  // outdated size.
  if (layoutWorkspace) layoutWorkspace();
  PictureFrame* frame = pictureFrame();
  if (!frame) return;
  const QSizeF part = frame->part().size();
  const double zoom = shrink ? PictureFraming::fitZoom(part, QSizeF(scrollView_->size()), true) : 1;
  const QPointF centre(part.width() / 2, part.height() / 2);
  scrollView_->setMagnification(zoom, centre);
  // The picture's centre comes to the middle of the view, as far as the centring allows.
  const QSizeF visible = scrollView_->clipBounds().size();
  // The visible size is read after the zoom is set, because it depends on it. For a part of 1000
  // by 600 with 400 by 300 visible, the centre is (500, 300) and the origin becomes (300, 150).
  scrollView_->scrollToOrigin(centre - QPointF(visible.width() / 2, visible.height() / 2));
  refreshZoomReadout();
}

void EditorZoom::followCrop(const CropState& state) {
  PictureFrame* frame = pictureFrame();
  if (!frame) return;
  // A locked canvas cannot be cropped, so the crop tool does not bring back the whole picture
  // there.
  const QRectF wanted =
      PictureFraming::wantedPart(state.pictureSize, state.crop, state.cropToolActive && !state.canvasLocked);
  // An unchanged part ends here, which spares the fade and keeps the zoom the user chose.
  if (wanted == frame->part()) return;
  // In a hidden view just the part changes; the zoom is left to the next applyOpeningZoom.
  if (!scrollView_->isVisible()) {
    frame->showPart(wanted);
    return;
  }
  fadeRoom(room ? room.data() : scrollView_);
  frame->showPart(wanted);
  // Fits the new part whatever the setting for opening says.
  applyZoom(true);
}

bool EditorZoom::wheelZooms(Qt::KeyboardModifiers modifiers, bool isGesture) const {
  return Vorell::wheelZooms(settings_->editorWheelZoom(), modifiers.testFlag(Qt::AltModifier),
                            modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::ShiftModifier), isGesture);
}

Popover* EditorZoom::buildZoomOptions(QWidget* anchor) {
  const InterfaceLanguage language = currentInterfaceLanguage();
  const QFont& font = interfaceFont(false, language, 12, FontWeight::regular);

  auto* options = new QWidget;
  options->setObjectName(QStringLiteral("vorell.zoomOptions"));
  auto* column = new QVBoxLayout(options);
  column->setSpacing(10);
  column->setContentsMargins(14, 14, 14, 14);

  // The gap before the keys is an ideographic space, as wide in every script.
  const auto withKeys = [this](const QString& title, ShortcutAction action) {
    return title + QChar(0x3000) + QString::fromStdString(settings_->shortcut(action).displayText());
  };
  auto* fit = new QPushButton(withKeys(phrase(u"符合視窗", u"Zoom to Fit", language), ShortcutAction::zoomToFit));
  fit->setObjectName(QStringLiteral("vorell.zoom.options.fit"));
  auto* actual = new QPushButton(withKeys(phrase(u"實際大小", u"Actual Size", language), ShortcutAction::actualSize));
  actual->setObjectName(QStringLiteral("vorell.zoom.options.actual"));
  for (QPushButton* button : {fit, actual}) button->setFont(font);
  connect(fit, &QPushButton::clicked, this, &EditorZoom::fitPicture);
  connect(actual, &QPushButton::clicked, this, &EditorZoom::showActualSize);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addWidget(fit);
  buttons->addWidget(actual);
  column->addLayout(buttons);

  auto* slider = new QSlider(Qt::Horizontal);
  slider->setObjectName(QStringLiteral("vorell.zoom.slider"));
  slider->setFixedWidth(200);
  slider->setRange(0, sliderSteps);
  // Rounded, not cut off: a position of 0.4996 gives 499.6 and so 500, not 499. The value is set
  // before the signal is connected, otherwise building the popover would itself run sliderMoved
  // and shift the zoom. The check box below follows the same order.
  slider->setValue(static_cast<int>(std::lround(ZoomScale::sliderPosition(magnification()) * sliderSteps)));
  connect(slider, &QSlider::valueChanged, this, &EditorZoom::sliderMoved);
  column->addWidget(slider, 0, Qt::AlignLeft);
  zoomSlider_ = slider;

  auto* shrink = new QCheckBox(phrase(u"開啟時縮小到看得到整張", u"Shrink pictures to fit when opened", language));
  shrink->setObjectName(QStringLiteral("vorell.zoom.options.shrink"));
  shrink->setFont(font);
  shrink->setChecked(settings_->editorShrinksToFit());
  connect(shrink, &QCheckBox::toggled, this, &EditorZoom::shrinkToggled);
  column->addWidget(shrink, 0, Qt::AlignLeft);

  // Over the button's upper edge: the readout sits at the window's bottom, and the options open
  // into the window rather than out of it.
  return showPopover(options, anchor, PopoverEdge::minY);
}

void EditorZoom::sliderMoved(int position) {
  if (!pictureFrame()) return;
  // The cast keeps the fraction: 250 of 1000 steps gives 0.25, where integer division would give 0
  // for each position below the last.
  const double zoom = ZoomScale::scaleAtSliderPosition(static_cast<double>(position) / sliderSteps);
  // The slider moved to this zoom already; only the zoom and the readout follow.
  scrollView_->setMagnification(zoom);
  if (onZoomChanged) onZoomChanged();
}

void EditorZoom::shrinkToggled(bool on) {
  // Stores the choice and leaves the present zoom alone; applyOpeningZoom reads it the next time.
  settings_->setEditorShrinksToFit(on);
}

void EditorZoom::refreshZoomReadout() {
  if (zoomSlider_) {
    // Without the blocker, setValue would call sliderMoved, which would replace the exact zoom
    // with the one at the nearest slider step.
    const QSignalBlocker quiet(zoomSlider_);
    zoomSlider_->setValue(static_cast<int>(std::lround(ZoomScale::sliderPosition(magnification()) * sliderSteps)));
  }
  if (onZoomChanged) onZoomChanged();
}

}  // namespace Vorell
