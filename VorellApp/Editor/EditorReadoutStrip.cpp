/*
 * Builds and refreshes the glass strip that shows the picture's pixel size and the current zoom.
 * build() runs once from the constructor and wires the buttons to the window's commands and zoom
 * object, so the strip keeps no zoom state of its own. refresh() asks the window for document,
 * canvas and magnification afresh, writes both texts, and then makes the layouts measure again
 * before the window lays itself out. followAppearance() repeats the style sheets, because those
 * hold a fixed colour.
 */
#include "VorellApp/Editor/EditorReadoutStrip.h"

#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Editor/EditorZoom.h"
#include "VorellApp/Editor/ZoomingScrollView.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Interface/ZoomScale.h"
#include "VorellCore/Marks/Cropping.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

// The long round rounding of the readouts: halves away from zero.
long long roundedReading(double value) {
  return std::llround(value);
}

// The style sheet holds a colour of the look it was given in; it is given again when it changes.
void colorAccentButton(QPushButton* button) {
  button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                            .arg(accentColor().current().name()));
}

}  // namespace

// Each side is scaled first and rounded afterwards, on its own: 100.25 × 50.5 points at scale 2
// give 200.5 and 101, which read "201 × 101 px".
QString EditorReadoutStrip::readoutText(const QSizeF& points, double scale) {
  return QString::number(roundedReading(points.width() * scale)) + QStringLiteral(" × ") +
         QString::number(roundedReading(points.height() * scale)) + QStringLiteral(" px");
}

EditorReadoutStrip::EditorReadoutStrip(EditorWindowController& window) : window_(window) {
  build();
}

EditorReadoutStrip::~EditorReadoutStrip() = default;

void EditorReadoutStrip::build() {
  const InterfaceLanguage language = currentInterfaceLanguage();
  // The widgets end up in the window's widget tree and not under this object, so a click can
  // arrive after the strip is gone; each handler tests this pointer first.
  QPointer<EditorReadoutStrip> self(this);
  readout_ = new QLabel;
  readout_->setObjectName(QStringLiteral("vorell.editor.readout"));
  readout_->setFont(interfaceFont(false, language, 11, FontWeight::medium));
  setTextColor(readout_, primaryTextColor());

  auto* zoomOut =
      new SymbolButton("vorell.zoom.out", std::nullopt, accentColor(),
                       phrase(u"縮小（Ctrl+−）", u"Zoom out (Ctrl+−)", language), 12, FontWeight::medium, [self] {
                         if (self) self->window_.commands().zoomOut();
                       });
  zoomOut->setObjectName(QStringLiteral("vorell.editor.zoomOut"));
  zoomOut->setToolTip(zoomOut->accessibleDescription());
  auto* zoomIn =
      new SymbolButton("vorell.zoom.in", std::nullopt, accentColor(),
                       phrase(u"放大（Ctrl++）", u"Zoom in (Ctrl++)", language), 12, FontWeight::medium, [self] {
                         if (self) self->window_.commands().zoomIn();
                       });
  zoomIn->setObjectName(QStringLiteral("vorell.editor.zoomIn"));
  zoomIn->setToolTip(zoomIn->accessibleDescription());
  auto* fit = new SymbolButton("vorell.zoom.fit", std::nullopt, accentColor(),
                               phrase(u"符合視窗：整張置中顯示", u"Zoom to fit: the whole picture, centered", language),
                               12, FontWeight::medium, [self] {
                                 if (self) self->window_.commands().zoomToFit();
                               });
  fit->setObjectName(QStringLiteral("vorell.editor.zoomFit"));
  fit->setToolTip(fit->accessibleDescription());

  // Makes the two buttons that carry text. Their colour is written into a style sheet as a fixed
  // value, so a button added through here must also be recoloured in followAppearance().
  auto accentButton = [language](const QString& title, const char* name, double weight) {
    auto* button = new QPushButton(title);
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    button->setFont(interfaceFont(true, language, 11, weight));
    colorAccentButton(button);
    button->setCursor(Qt::PointingHandCursor);
    return button;
  };
  zoomButton_ = accentButton(QStringLiteral("100%"), "vorell.editor.zoomOptions", FontWeight::semibold);
  zoomButton_->setToolTip(phrase(u"縮放選項", u"Zoom options", language));
  // A floor for short texts: "5%" and "50%" both take 40, so the buttons beside them stay put
  // while the zoom changes.
  zoomButton_->setMinimumWidth(40);
  QObject::connect(zoomButton_, &QPushButton::clicked, this, [self] {
    if (self) self->window_.zoom().buildZoomOptions(self->zoomButton_);
  });
  actualSizeButton_ = accentButton(QStringLiteral("1:1"), "vorell.editor.actualSize", 0.4);
  actualSizeButton_->setToolTip(phrase(u"實際大小", u"Actual size", language));
  QObject::connect(actualSizeButton_, &QPushButton::clicked, this, [self] {
    if (self) self->window_.commands().zoomToActualSize();
  });

  // The label and the buttons were created without a parent; adding them to this widget's layout
  // makes them its children, and that gives them their owner.
  auto* inside = new QWidget;
  auto* row = new QHBoxLayout(inside);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(readout_);
  row->addWidget(zoomOut);
  row->addWidget(zoomButton_);
  row->addWidget(zoomIn);
  row->addSpacing(10);
  row->addWidget(makeBarDivider());
  row->addSpacing(10);
  row->addWidget(fit);
  row->addWidget(actualSizeButton_);
  GlassPiece* strip = makeGlassStrip({inside}, 6, 12);
  strip->setObjectName(QStringLiteral("vorell.editor.readoutStrip"));
  capsule_ = strip;
}

void EditorReadoutStrip::refresh() {
  const std::shared_ptr<EditorDocument>& document = window_.document();
  // Without a document the strip hides and the old texts stay in it, unseen, until the next
  // refresh with a document.
  capsule_->setVisible(document != nullptr);
  if (!document) return;
  const CanvasView* canvas = window_.canvas();
  std::optional<PictureRect> cut = document->crop();
  // While the crop tool is active on an unlocked canvas, the frame being dragged replaces the
  // document's crop, so the numbers follow the drag before anything is committed.
  if (canvas && canvas->model().tool() == CanvasTool::crop && !canvas->model().isLocked()) {
    cut = canvas->model().cropFrame();
  }
  if (cut && !document->blankSize()) {
    // The size the flattened picture takes: the crop's pixels are cut as the copy cuts them.
    const QRect pixels = Cropping::pixelRect(*cut, document->scale(), document->image().size());
    // These are whole pixels already, hence the scale of 1; using the document's scale again would
    // count it twice.
    readout_->setText(readoutText(QSizeF(pixels.size()), 1));
  } else {
    // Reached without a crop, or with a blank picture. A blank picture's size is read at scale 1,
    // any other at the document's scale.
    const PictureSize size = cut ? PictureSize{cut->width, cut->height} : document->size();
    readout_->setText(readoutText(QSizeF(size.width, size.height), document->blankSize() ? 1 : document->scale()));
  }
  // As wide as the text lays out, ink and advance, also for five-digit sizes.
  const QFontMetricsF metrics(readout_->font());
  const QString text = readout_->text();
  // The last glyph's ink can reach past the advance, so the larger of the two counts, rounded up:
  // an advance of 71.2 and a right edge of 72.4 give 73. Rounding down could clip the text.
  readout_->setMinimumWidth(
      static_cast<int>(std::ceil(std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right()))));
  const double magnification = window_.scrollView()->magnification();
  // A magnification of 0.125 is 12.5 percent and reads "13%", since halves round away from zero.
  zoomButton_->setText(QString::number(roundedReading(magnification * 100)) + QStringLiteral("%"));
  if (QSlider* slider = window_.zoom().zoomSlider()) {
    // The slider merely mirrors the zoom here. Unblocked, it would emit valueChanged as if the
    // user had moved it, and its whole steps are coarser than the magnification.
    const QSignalBlocker quiet(slider);
    slider->setValue(static_cast<int>(std::lround(ZoomScale::sliderPosition(magnification) * EditorZoom::sliderSteps)));
  }
  // The strip takes the new text's width now, not at the next layout pass: every layout on the
  // way up forgets the sizes it held of the views inside it.
  for (QWidget* view = readout_; view != nullptr && view != capsule_->parentWidget(); view = view->parentWidget()) {
    // The walk runs from the label up to the capsule and includes it; the loop stops at the
    // capsule's parent, which the window lays out itself.
    view->updateGeometry();
    if (view->layout() != nullptr) view->layout()->invalidate();
  }
  // This has to come last, since the window would otherwise place the strip by the width of the
  // former text.
  window_.relayout();
}

void EditorReadoutStrip::followAppearance() {
  // The readout, given a named text colour, and the symbol buttons follow by themselves.
  colorAccentButton(zoomButton_);
  colorAccentButton(actualSizeButton_);
}

}  // namespace Vorell
