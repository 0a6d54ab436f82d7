/*
 * Lets the user draw marks over an area of the screen, with a palette of tools floating beside it.
 * A sheet window covers the area and holds a canvas that edits a blank document; the changes this
 * document reports reach marksChanged, which brings the fade, the sheet's shape and the palette up
 * to date. setDrawingActive decides whether the sheet takes the mouse or lets it through, and the
 * marks stay either way. A sheet that cannot be translucent shows a still picture of the area
 * while drawing, and is otherwise cut to the pixels its marks touch.
 */
#include "VorellApp/Recording/ScreenDraw.h"

#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Editor/EditorCanvasDocument.h"
#include "VorellApp/Interface/ColorRow.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPainting.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Interface/ScreenUnderlay.h"
#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Interface/OwnPanels.h"
#include "VorellCore/Keys/KeyCombo.h"
#include "VorellCore/Marks/AnnotationRenderer.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Placement/PlacementScreens.h"
#include "VorellCore/Recording/DrawPalettePlacement.h"
#include "VorellCore/Recording/ScreenDrawFade.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "VorellPlatform/Display/WindowActivation.h"
#include "VorellPlatform/Display/WindowShape.h"

namespace Vorell {

namespace {

// Past the window manager, as the frame and the toolbar are, so the three keep the order they are
// raised in above every other window, full-screen ones too.
constexpr Qt::WindowFlags floatingFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                          Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint;

// Seconds between two steps of the fade; marksChanged turns it into a timer interval of 100
// milliseconds.
constexpr double fadeTickSeconds = 0.1;

double alphaOf(const SharedAnnotation& mark) {
  return mark->style().color.alpha;
}

// Builds a new mark and leaves the given one as it is. The id is kept, since born_, touched_ and
// the selection know a mark by it.
SharedAnnotation withAlpha(const SharedAnnotation& mark, double alpha) {
  AnnotationStyle style = mark->style();
  style.color.alpha = alpha;
  return Annotation(mark->id(), mark->shape(), style);
}

// The palette's window: glass that shows what lies behind through a compositing manager, cut to
// its rounded shape and filled with the glass's opaque form without one. A drag on its
// background moves it.
class PaletteWindow final : public QWidget {
public:
  // The window refuses focus and shows without activating, so a click on a tool leaves the
  // keyboard where it was. Translucency is asked once, here, because the attribute, the mask and
  // the painting must agree on it.
  PaletteWindow()
      : QWidget(nullptr, floatingFlags | Qt::WindowDoesNotAcceptFocus), translucent_(windowsCanBeTranslucent()) {
    setObjectName(QStringLiteral("screenDrawPalette"));
    setWindowTitle(QStringLiteral("Vorell drawing palette"));
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAttribute(translucent_ ? Qt::WA_TranslucentBackground : Qt::WA_NoSystemBackground, true);
  }

protected:
  // The shape depends on the size, so the mask is made again at each new size.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (!translucent_) setMask(touchedPixels(shape(), size()));
  }
  void paintEvent(QPaintEvent*) override {
    if (translucent_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Nothing behind the window shows through here, so the glass colour is painted with its alpha
    // raised to 255.
    QColor base = glassFillColor().current();
    base.setAlpha(255);
    painter.fillPath(shape(), base);
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Keeps the pointer's offset from the window's corner. With the window at (100, 50), a press
    // at (130, 60) stores (30, 10), and a move to (200, 100) then puts the window at (170, 90).
    if (event->button() == Qt::LeftButton) grabbedAt_ = event->globalPosition() - QPointF(pos());
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (grabbedAt_ && event->buttons().testFlag(Qt::LeftButton))
      move((event->globalPosition() - *grabbedAt_).toPoint());
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) grabbedAt_.reset();
    event->accept();
  }

private:
  // The radius is half the height, but at most 24: a height of 40 gives 20, a height of 60 gives
  // 24.
  QPainterPath shape() const { return GlassPainting::roundedRect(QRectF(rect()), std::min(24.0, height() / 2.0)); }

  bool translucent_;
  // Set from a left press until the left release; without it a move does not drag the window.
  std::optional<QPointF> grabbedAt_;
};

// The sheet pixels (from its top-left corner) a mark touches at full opacity, measured in its own
// bounds only.
QRegion pixelsTouchedBy(const Annotation& mark, double ratio, const PictureSize& size) {
  const PictureRect bounds = AnnotationRenderer::drawnBounds(mark);
  const QRect sheet(0, 0, static_cast<int>(std::lround(size.width * ratio)),
                    static_cast<int>(std::lround(size.height * ratio)));
  // Rounds outward to whole pixels and adds one on each side for soft edges, then keeps what lies
  // on the sheet. At ratio 2, x 10.2 with width 5 spans 20.4 to 30.4, which becomes pixels 19 to
  // 31.
  const QRect pixels = QRectF(bounds.x * ratio, bounds.y * ratio, bounds.width * ratio, bounds.height * ratio)
                           .toAlignedRect()
                           .adjusted(-1, -1, 1, 1) &
                       sheet;
  // A mark wholly off the sheet touches nothing, and an empty image could not be painted on.
  if (pixels.isEmpty()) return {};
  QImage drawn(pixels.size(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  {
    // The painter lives in its own scope so that it has finished before the image is read below.
    QPainter painter(&drawn);
    // The shift is in device pixels, so it comes before the scaling. With the left edge at pixel
    // 19 and ratio 2, x 10.2 lands at 20.4 - 19 = 1.4 in the small image.
    painter.translate(-pixels.topLeft());
    painter.scale(ratio, ratio);
    painter.setRenderHint(QPainter::Antialiasing, true);
    AnnotationRenderer::drawAnnotation(mark, 1, painter, nullptr, size.width, size.height);
  }
  return touchedPixels(drawn).translated(pixels.topLeft());
}

}  // namespace

// The window over the recorded area that holds the canvas.
class ScreenDraw::Sheet final : public QWidget {
public:
  Sheet(const QRectF& frame, bool translucent) : QWidget(nullptr, flagsFor(false)), translucent_(translucent) {
    setObjectName(QStringLiteral("screenDrawSheet"));
    setWindowTitle(QStringLiteral("Vorell screen drawing"));
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAttribute(translucent ? Qt::WA_TranslucentBackground : Qt::WA_NoSystemBackground, true);
    setGeometry(frame.toAlignedRect());
    // Creates the native window while the sheet is still hidden, so that windowHandle() exists for
    // the flags, the backdrop and the first cut.
    winId();
  }

  bool translucent() const { return translucent_; }

  // Presses reach the canvas, or pass to what lies below; the keyboard is taken only while
  // drawing (for text marks).
  void setTakesMouse(bool takes) {
    const Qt::WindowFlags flags = flagsFor(takes);
    // setWindowFlags would hide the sheet when the flags change. Here the widget only records
    // them, and the native window is given the same flags directly.
    overrideWindowFlags(flags);
    if (QWindow* handle = windowHandle()) handle->setFlags(flags);
  }

  const QImage& still() const { return still_; }
  void setStill(QImage still) {
    still_ = std::move(still);
    // The server fills the sheet with it the moment the sheet is shown whole, before the
    // program has painted: else the area flashes black, in the video too.
    VorellPlatform::setWindowBackdrop(windowHandle(), still_);
    update();
  }

  // What the window system shows of the sheet: all of it until it is first cut.
  QRegion shown() const {
    // Counted in device pixels, as the cuts are: a sheet of 300 by 200 at ratio 1.5 gives 450 by
    // 300.
    return shown_.value_or(QRegion(QRect(QPoint(0, 0), (QSizeF(size()) * devicePixelRatioF()).toSize())));
  }
  void cutTo(const QRegion& pixels) {
    // Spares the window system a repeated cut. Before the first cut shown_ holds no value and
    // equals no region, so even a first cut to an empty region goes through.
    if (shown_ == pixels) return;
    shown_ = pixels;
    VorellPlatform::cutWindowTo(windowHandle(), pixels);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    if (translucent_ || still_.isNull()) return;
    QPainter painter(this);
    // The still is in device pixels and the widget's rectangle is not, so the picture is scaled to
    // fill the sheet.
    painter.drawImage(QRectF(rect()), still_);
  }

private:
  static Qt::WindowFlags flagsFor(bool takesMouse) {
    return takesMouse ? floatingFlags : floatingFlags | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
  }

  bool translucent_;
  QImage still_;
  // None until first cut: a window never cut shows whole.
  std::optional<QRegion> shown_;
};

// Sets the crosshair over the sheet while drawing and the arrow when the pointer leaves, and
// gives the sheet the keyboard at a press while drawing, so text marks can be typed.
class ScreenDraw::PointerWatcher final : public QObject {
public:
  explicit PointerWatcher(std::function<bool()> isDrawing) : isDrawing_(std::move(isDrawing)) {}

protected:
  // Only watches: it returns false on every path, so the canvas still receives the event
  // afterwards.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    switch (event->type()) {
      case QEvent::Enter:
      case QEvent::MouseMove:
        // Moves count as well as entering, because drawing can be turned on while the pointer is
        // already over the sheet.
        if (isDrawing_()) widget->setCursor(Qt::CrossCursor);
        break;
      case QEvent::Leave:
        widget->setCursor(Qt::ArrowCursor);
        break;
      case QEvent::MouseButtonPress:
        if (isDrawing_() && !widget->window()->isActiveWindow()) widget->window()->activateWindow();
        break;
      default:
        break;
    }
    return false;
  }

private:
  std::function<bool()> isDrawing_;
};

// The order here is the order of the tool buttons in the palette.
const std::vector<CanvasTool>& ScreenDraw::offeredTools() {
  static const std::vector<CanvasTool> tools{CanvasTool::pen,     CanvasTool::arrow,     CanvasTool::rectangle,
                                             CanvasTool::ellipse, CanvasTool::highlight, CanvasTool::text,
                                             CanvasTool::eraser};
  return tools;
}

// The clock gives seconds, the unit in which marks age. The document takes the frame's width and
// height, so the pixel ratio alone turns a mark's coordinates into device pixels.
ScreenDraw::ScreenDraw(SettingsStore& settings, const QRectF& frame, bool translucent)
    : clock([] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }),
      settings_(settings),
      document_(EditorDocument::blank(frame.width(), frame.height())),
      sheet_(std::make_unique<Sheet>(frame, translucent)),
      translucent_(translucent) {
  // The sheet is the canvas's parent and deletes it.
  canvas_ = new CanvasView(std::make_shared<EditorCanvasDocument>(document_), sheet_.get());
  canvas_->setObjectName(QStringLiteral("screenDrawCanvas"));
  canvas_->setGeometry(sheet_->rect());
  canvas_->model().setTool(CanvasTool::pen);
  canvas_->model().setSketching(true);
  canvas_->show();
  // Focus given to the sheet goes on to the canvas, where text marks are typed.
  sheet_->setFocusProxy(canvas_);

  QPointer<ScreenDraw> self(this);
  document_->onChange = [self] {
    if (self) self->marksChanged();
  };
  canvas_->model().onSelectionChange = [self] {
    if (self) self->refreshPalette();
  };
  pointer_ = std::make_unique<PointerWatcher>([self] { return self && self->isDrawing_; });
  // Without tracking, moves would arrive only while a button is held, and the crosshair could not
  // follow a plain move.
  canvas_->setMouseTracking(true);
  canvas_->installEventFilter(pointer_.get());
  // A window never cut shows whole, so the first cut is made here, before the sheet is shown.
  reshapeSheet();
}

// The callback and the event filter are taken away before what they use is destroyed. The palette
// has no parent, so it is deleted by hand; if it was never built, the delete does nothing.
ScreenDraw::~ScreenDraw() {
  if (document_) document_->onChange = nullptr;
  if (canvas_) canvas_->removeEventFilter(pointer_.get());
  delete palette_.data();
}

CanvasView* ScreenDraw::canvas() const {
  return canvas_;
}

QWidget* ScreenDraw::sheet() const {
  return sheet_.get();
}

const QImage& ScreenDraw::still() const {
  return sheet_->still();
}

QRegion ScreenDraw::shownPixels() const {
  // A translucent sheet is never cut, so it counts as shown whole.
  if (translucent_) return QRegion(QRect(QPoint(0, 0), sheet_->size() * sheet_->devicePixelRatioF()));
  return sheet_->shown();
}

void ScreenDraw::setDrawingActive(bool active, QWidget* anchor, QScreen* screen) {
  // This comes before the sheet is shown whole, or the picture would hold the sheet instead of the
  // area. If no picture can be had, the earlier still remains.
  if (active && !translucent_) {
    // The area as it is now, with what lay under the marks kept from the picture before, since
    // the marks' own pixels cover it on the screen.
    if (auto picture = screenPictureUnder(sheet_->geometry())) {
      QImage still = picture->convertToFormat(QImage::Format_ARGB32_Premultiplied);
      // The first time, or with no mark showing, there is nothing to carry over. If drawing is
      // already on, the sheet is shown whole, so the earlier still replaces the new picture
      // entirely.
      if (!sheet_->still().isNull() && !sheet_->shown().isEmpty()) {
        QPainter painter(&still);
        painter.setClipRegion(sheet_->shown());
        painter.drawImage(QPoint(0, 0), sheet_->still());
      }
      sheet_->setStill(std::move(still));
    }
  }
  // Set before reshapeSheet runs below, which reads it to choose between the whole sheet and the
  // marks alone.
  isDrawing_ = active;
  sheet_->setTakesMouse(active);
  if (!active) {
    canvas_->model().commitTextEditing();
    // Also lets the marks age again, since fadeMarks keeps a selected mark from growing older.
    canvas_->model().setSelectedIDs({});
    if (palette_) palette_->hide();
    canvas_->setCursor(Qt::ArrowCursor);
    // The sheet has the keyboard only if it was activated, for example by a press; otherwise there
    // is nothing to give back.
    if (sheet_->isActiveWindow()) VorellPlatform::yieldToOtherProgram();
  } else {
    // Built at the first use and afterwards only hidden and shown. It must exist before
    // placePalette, which reads its size, and it is placed before it is shown.
    if (!palette_) buildDrawPalette();
    placePalette(anchor, screen);
    palette_->show();
    palette_->raise();
  }
  reshapeSheet();
  refreshPalette();
}

void ScreenDraw::followAnchor(QWidget* anchor, QScreen* screen) {
  // Nothing to do while drawing is off: setDrawingActive places the palette afresh when it is
  // turned on.
  if (isDrawing_ && palette_) placePalette(anchor, screen);
}

void ScreenDraw::close() {
  paling_.reset();
  canvas_->model().commitTextEditing();
  if (palette_) palette_->hide();
  sheet_->hide();
}

// Works in the placement space: the screen's free area, the anchor and the sheet are converted
// into it, drawPaletteOrigin picks the spot, and windowPosition converts that back for move().
// Without an anchor the palette is placed against the sheet itself; without screens it stays where
// it is.
void ScreenDraw::placePalette(QWidget* anchor, QScreen* screen) {
  if (!palette_) return;
  const PlacementScreens space = currentPlacementScreens();
  if (space.screens().empty()) return;
  // The screen the toolbar stands on: it may have gone to another monitor, off the area.
  QScreen* on = anchor != nullptr && anchor->screen() != nullptr ? anchor->screen() : screen;
  if (on == nullptr) on = QGuiApplication::primaryScreen();
  std::optional<QRectF> visible;
  for (const QtScreen& each : space.screens()) {
    if (on != nullptr && each.geometry == QRectF(on->geometry())) visible = space.toPlacement(each.available);
  }
  // No listed screen has the geometry of the chosen one, so the first usable frame serves.
  if (!visible) visible = space.usableFrames().front();
  const QRectF against = anchor != nullptr ? QRectF(anchor->frameGeometry()) : QRectF(sheet_->geometry());
  const QSizeF size = palette_->size();
  const QPointF origin =
      drawPaletteOrigin(size, space.toPlacement(against), *visible, space.toPlacement(QRectF(sheet_->geometry())));
  palette_->move(space.windowPosition(origin, size).toPoint());
}

// Undo, clear and done get their look here once. The tool buttons get theirs in refreshPalette,
// because it changes with the current tool.
void ScreenDraw::buildDrawPalette() {
  QPointer<ScreenDraw> self(this);
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  const InterfaceLanguage language = currentInterfaceLanguage();
  for (const CanvasTool tool : offeredTools()) {
    const int tag = static_cast<int>(tool);
    auto* button = new GlassButton(canvasToolTip(tool, language), [self, tag] {
      if (self) self->toolPressed(tag);
    });
    button->useHoverTip();
    button->setObjectName(QStringLiteral("screenDrawTool-%1").arg(QString::fromLatin1(canvasToolCaseName(tool))));
    button->setProperty("tag", tag);
    toolButtons_[tool] = button;
    layout->addWidget(button->glass());
  }
  // The layout already puts 6 between neighbours; 6 more makes a gap of 12 between groups.
  layout->addSpacing(12 - 6);

  colorRow_ = new ColorRow(settings_, false, this);
  colorRow_->onChoose = [self](const RGBAColor& color) {
    if (self) self->colorChosen(color);
  };
  // The colour palette stays out of the video like the other panels.
  colorRow_->onPaletteShown = [](QWidget* palette) {
    if (palette != nullptr) registerOwnPanel(palette->windowHandle());
  };
  layout->addWidget(colorRow_->view());
  layout->addSpacing(12 - 6);

  undoButton_ = new GlassButton(phrase(u"復原上一筆", u"Undo the last mark", language), [self] {
    if (self) self->undoLast();
  });
  undoButton_->setObjectName(QStringLiteral("screenDrawUndo"));
  undoButton_->useHoverTip();
  undoButton_->configure("vorell.undo", "vorell.undo", std::nullopt, std::nullopt, primaryTextColor(), false, false);
  layout->addWidget(undoButton_->glass());

  clearButton_ =
      new GlassButton(phrase(u"清掉螢幕上所有的標註", u"Clear every mark from the screen", language), [self] {
        if (self) self->clearPressed();
      });
  clearButton_->setObjectName(QStringLiteral("screenDrawClear"));
  clearButton_->useHoverTip();
  clearButton_->configure("vorell.trash", "vorell.trash", std::nullopt, std::nullopt, warningColor(), false, false);
  layout->addWidget(clearButton_->glass());
  layout->addSpacing(12 - 6);

  const QString shortcut = QString::fromStdString(settings_.shortcut(ShortcutAction::screenDraw).displayText());
  doneButton_ =
      new GlassButton(phrase(QStringLiteral("不畫了，螢幕又可以點（") + shortcut + QStringLiteral("）。標註會留著"),
                             QStringLiteral("Leave off drawing, so the screen can be clicked again (") + shortcut +
                                 QStringLiteral("). The marks stay"),
                             language),
                      [self] {
                        if (self) self->donePressed();
                      });
  doneButton_->setObjectName(QStringLiteral("screenDrawDone"));
  doneButton_->useHoverTip();
  doneButton_->configure("vorell.check", "vorell.check", phrase(u"完成", u"Done", language), accentColor(),
                         onColorForeground(), false, false);
  layout->addWidget(doneButton_->glass());

  QWidget* bar = makeGlassBar(row, false, 10, 10, 10, 10);
  auto* window = new PaletteWindow;
  auto* content = new QVBoxLayout(window);
  content->setContentsMargins(0, 0, 0, 0);
  content->setSizeConstraint(QLayout::SetFixedSize);
  content->addWidget(bar);
  // placePalette needs the real size before the window has ever been shown.
  window->resize(window->sizeHint());
  // Creates the native window, without which windowHandle() on the next line would be null.
  window->winId();
  registerOwnPanel(window->windowHandle());
  palette_ = window;
}

void ScreenDraw::refreshPalette() {
  // Marks can change before the palette is first built, so a missing palette is normal here.
  if (!palette_ || !canvas_) return;
  const CanvasModel& model = canvas_->model();
  const CanvasModel::Marks selected = model.selectedAnnotations();
  // A single selected mark shows its own colour; with none or several selected, the row shows the
  // model's current style.
  if (colorRow_) colorRow_->choose(selected.size() == 1 ? selected.front()->style().color : model.style().color, true);
  for (const auto& [tool, button] : toolButtons_) {
    const bool current = tool == model.tool();
    const std::string icon = canvasToolImageName(tool);
    button->configure(icon, icon, std::nullopt,
                      current ? std::optional<NamedColor>(canvasToolColor(tool)) : std::nullopt,
                      current ? onColorForeground() : canvasToolColor(tool), false, false);
  }
  if (undoButton_) undoButton_->setEnabled(document_->history().canUndo());
  if (clearButton_) clearButton_->setEnabled(!document_->history().current.annotations.empty());
}

// Text being typed is committed before the tool changes. The tag is the tool's number, looked up
// among all tools; an unknown one gives the pen.
void ScreenDraw::toolPressed(int tag) {
  canvas_->model().commitTextEditing();
  CanvasTool tool = CanvasTool::pen;
  for (const CanvasTool candidate : allCanvasTools) {
    if (static_cast<int>(candidate) == tag) tool = candidate;
  }
  canvas_->model().setTool(tool);
  refreshPalette();
}

void ScreenDraw::undoLast() {
  document_->undo();
}

void ScreenDraw::clearPressed() {
  canvas_->model().commitTextEditing();
  PictureEdit cleared;
  // The new edit carries no marks but keeps the crop of the current one.
  cleared.crop = document_->history().current.crop;
  document_->apply(cleared);
}

void ScreenDraw::donePressed() {
  if (onDone) onDone();
}

void ScreenDraw::colorChosen(const RGBAColor& color) {
  CanvasModel& model = canvas_->model();
  AnnotationStyle style = model.style();
  style.color = color;
  model.setStyle(style);
  model.applyColor(color);
  refreshPalette();
}

void ScreenDraw::marksChanged() {
  if (canvas_) canvas_->model().reloadMarks();
  const double now = clock();
  const std::vector<SharedAnnotation>& marks = document_->history().current.annotations;
  std::set<QUuid> present;
  for (const SharedAnnotation& mark : marks) present.insert(mark->id());
  // Forgets marks that are gone. One that returns by undo therefore counts as newly born and
  // starts its lifetime again.
  std::erase_if(born_, [&](const auto& entry) { return present.count(entry.first) == 0; });
  for (const SharedAnnotation& mark : marks) {
    const auto found = born_.find(mark->id());
    if (found == born_.end()) {
      born_.emplace(mark->id(), Born{now, alphaOf(mark), std::nullopt});
      continue;
    }
    // A colour given after the mark was first seen: it fades from the new colour's alpha.
    Born& entry = found->second;
    // Tells a new colour from the fade's own work. If the fade wrote 0.4, finding 0.4 changes
    // nothing, while 0.8 becomes the new starting alpha. The birth time stays, so the mark does
    // not grow younger.
    const double expected = entry.faded.value_or(entry.alpha);
    if (std::abs(alphaOf(mark) - expected) > 1e-9) {
      entry.alpha = alphaOf(mark);
      entry.faded.reset();
    }
  }
  if (!born_.empty() && settings_.screenDrawFade() != 0) {
    // A running timer is left alone, so frequent edits do not put off the next step.
    if (!paling_) {
      paling_ = std::make_unique<QTimer>();
      paling_->setInterval(static_cast<int>(fadeTickSeconds * 1000));
      QPointer<ScreenDraw> self(this);
      QObject::connect(paling_.get(), &QTimer::timeout, [self] {
        if (self) self->fadeMarks(self->clock());
      });
      paling_->start();
    }
  } else {
    paling_.reset();
  }
  reshapeSheet();
  refreshPalette();
}

void ScreenDraw::fadeMarks(double now) {
  const double lifetime = settings_.screenDrawFade();
  if (lifetime < 1 || born_.empty()) return;
  const CanvasModel::IDs& selected = canvas_->model().selectedIDs();
  std::map<QUuid, double> current;
  for (const SharedAnnotation& mark : document_->history().current.annotations) current[mark->id()] = alphaOf(mark);

  std::set<QUuid> removed;
  std::map<QUuid, double> alphas;
  for (auto& [id, entry] : born_) {
    if (selected.count(id) != 0) {
      // A selected mark does not age; its whole lifetime runs again from the last step at which it
      // was selected.
      entry.time = now;
      continue;
    }
    const double opacity = ScreenDrawFade::opacity(now - entry.time, lifetime);
    if (opacity <= 0) {
      removed.insert(id);
    } else if (opacity < 1) {
      // Reckoned from the starting alpha, not the one shown now, or the steps would multiply: an
      // alpha of 0.8 at opacity 0.5 gives 0.4, whatever was written before.
      const double alpha = entry.alpha * opacity;
      const auto shown = current.find(id);
      if (shown == current.end() || std::abs(shown->second - alpha) > 1e-9) alphas[id] = alpha;
    }
  }
  if (removed.empty() && alphas.empty()) return;
  // Asked before faded is recorded, so a refusal leaves born_ as it was and the next step tries
  // again.
  if (document_->mayWrite(nullptr) == EditorDocument::WriteDecision::refuse) return;
  // Recorded before the history is rewritten; otherwise marksChanged could take the paler alpha
  // for a colour the user chose and fade from there.
  for (const auto& [id, alpha] : alphas) born_[id].faded = alpha;
  // Every state is rewritten, so a mark that faded out cannot come back by undo.
  document_->rewriteHistory([&](const PictureEdit& edit) {
    return mapAnnotations(edit, [&](const std::vector<SharedAnnotation>& marks) {
      std::vector<SharedAnnotation> kept;
      kept.reserve(marks.size());
      for (const SharedAnnotation& mark : marks) {
        if (removed.count(mark->id()) != 0) continue;
        const auto alpha = alphas.find(mark->id());
        kept.push_back(alpha == alphas.end() ? mark : withAlpha(mark, alpha->second));
      }
      return kept;
    });
  });
  document_->keepCurrentEdit(EditorDocument::WriteDecision::write);
}

// While drawing, the whole sheet shows, so there is a surface to draw on anywhere. Otherwise it is
// cut to the union of its marks' pixels, and with no marks nothing of it shows.
void ScreenDraw::reshapeSheet() {
  if (translucent_) return;
  const double ratio = sheet_->devicePixelRatioF();
  const QSize pixels = (QSizeF(sheet_->size()) * ratio).toSize();
  if (isDrawing_) {
    sheet_->cutTo(QRegion(QRect(QPoint(0, 0), pixels)));
    // Each new mark is measured as it comes, so that turning drawing off only joins them.
    measureMarks();
    return;
  }
  measureMarks();
  QRegion shown;
  for (const auto& [id, touched] : touched_) shown += touched.pixels;
  sheet_->cutTo(shown);
}

void ScreenDraw::measureMarks() {
  if (translucent_) return;
  const double ratio = sheet_->devicePixelRatioF();
  const PictureSize size = document_->size();
  // The regions are in device pixels, so a new ratio makes them all useless.
  if (ratio != measuredRatio_) touched_.clear();
  measuredRatio_ = ratio;
  std::map<QUuid, Touched> measured;
  for (const SharedAnnotation& mark : document_->history().current.annotations) {
    // A mark that shows nothing touches nothing.
    if (alphaOf(mark) <= 0) continue;
    // Compared and measured at full alpha, so a fading mark keeps its region and is not drawn
    // again at every step; any other difference makes it be measured anew.
    SharedAnnotation opaque = withAlpha(mark, 1);
    const auto found = touched_.find(mark->id());
    if (found != touched_.end() && *found->second.measured == *opaque) {
      measured.insert(touched_.extract(found));
      continue;
    }
    QRegion pixels = pixelsTouchedBy(*opaque, ratio, size);
    measured.emplace(mark->id(), Touched{std::move(opaque), std::move(pixels)});
  }
  // What is left in the old map belongs to marks that are gone, changed or invisible, and is
  // dropped here.
  touched_ = std::move(measured);
}

}  // namespace Vorell
