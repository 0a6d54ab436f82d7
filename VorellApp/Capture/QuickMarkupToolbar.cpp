/*
 * Builds the tool bar of a quick mark-up sheet and keeps its controls in step with the sheet's
 * canvas. makeWindow creates the controls and the panel that holds them, so it comes before the
 * other calls can have a visible effect. Clicks travel through weak references to the sheet and
 * back into the toolbar or the sheet itself, where they change the canvas model or the document.
 * refresh then reads the model back into the controls, so the model stays the source of what the
 * bar shows. When the hiding choice appears or disappears, refresh calls refit, which measures the
 * panel and ends in place.
 */
#include "VorellApp/Capture/QuickMarkupToolbar.h"

#include "VorellApp/Capture/QuickMarkup.h"
#include "VorellApp/Interface/ColorRow.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPainting.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/HidingChoice.h"
#include "VorellApp/Interface/Popover.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Interface/OwnPanels.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Placement/ToolbarPlacement.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace Vorell {

namespace {

// Blur is the one tool whose picture depends on the hiding: with block chosen it gets the block
// icon, while other tools ignore the second argument.
std::string iconOf(CanvasView::Tool tool, Annotation::Hiding hiding) {
  if (tool == CanvasView::Tool::blur && hiding == Annotation::Hiding::block) return "vorell.tool.block";
  return canvasToolImageName(tool);
}

// The bar's window. Through a compositing manager the glass shows the dimmed screen; without
// one the window is cut to the bar's rounded shape and filled with the opaque form of its glass.
class ToolbarPanel final : public QWidget {
public:
  ToolbarPanel()
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint |
                             Qt::WindowDoesNotAcceptFocus),
        translucent_(windowsCanBeTranslucent()) {
    setObjectName(QStringLiteral("quickMarkupToolbar"));
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    // Translucency is settled once, at construction, and the mask and painting below follow the
    // same answer for the life of the window.
    setAttribute(translucent_ ? Qt::WA_TranslucentBackground : Qt::WA_NoSystemBackground, true);
  }

protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // A mask does not grow with its widget, so it is cut anew at each resize; otherwise a bar that
    // got wider would stay clipped to its old outline.
    if (!translucent_) setMask(QRegion(shape().toFillPolygon().toPolygon()));
  }
  void paintEvent(QPaintEvent*) override {
    if (translucent_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor base = glassFillColor().current();
    // Nothing behind the window can show through here, so the glass colour is made fully opaque
    // before it fills the shape.
    base.setAlpha(255);
    painter.fillPath(shape(), base);
  }

private:
  // The radius is capped at half the height: a bar 40 high gets 20 and so has round ends, one 60
  // high gets 24.
  QPainterPath shape() const { return GlassPainting::roundedRect(QRectF(rect()), std::min(24.0, height() / 2.0)); }

  bool translucent_;
};

}  // namespace

QuickMarkupToolbar::QuickMarkupToolbar(QuickMarkup& sheet, SettingsStore& settings, std::optional<std::size_t> screen)
    : sheet_(sheet), settings_(settings), screen_(screen) {}

QuickMarkupToolbar::~QuickMarkupToolbar() = default;

QWidget* QuickMarkupToolbar::makeWindow() {
  // The sheet must already be owned by a shared_ptr here. Otherwise this weak pointer is empty and
  // the buttons do nothing.
  std::weak_ptr<QuickMarkup> weak = sheet_.weak_from_this();
  // Wraps a sheet method as a button callback. The locked pointer keeps the sheet alive until the
  // method returns, even if the action gives up its other owners.
  const auto act = [weak](void (QuickMarkup::*action)()) {
    return [weak, action] {
      if (auto sheet = weak.lock()) (sheet.get()->*action)();
    };
  };

  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setSpacing(6);
  const InterfaceLanguage language = currentInterfaceLanguage();
  for (const CanvasView::Tool tool : QuickMarkup::offeredTools()) {
    const int tag = static_cast<int>(tool);
    // The callback reaches the toolbar through the locked sheet instead of capturing this, so a
    // click after the sheet is gone does nothing.
    auto* button = new GlassButton(canvasToolTip(tool, language), [weak, tag] {
      if (auto sheet = weak.lock()) sheet->toolbar().chooseTool(tag);
    });
    button->useHoverTip();
    button->setObjectName(QStringLiteral("quickMarkupTool-%1").arg(QString::fromLatin1(canvasToolCaseName(tool))));
    button->setProperty("tag", tag);
    toolButtons_[tool] = button;
    layout->addWidget(button->glass());
  }
  // The spacer comes on top of the layout's own spacing of 6, so subtracting it gives a gap of 12
  // in total.
  layout->addSpacing(12 - 6);

  colorRow_ = new ColorRow(settings_, true, this);
  colorRow_->onChoose = [weak](const RGBAColor& color) {
    if (auto sheet = weak.lock()) sheet->toolbar().colorChosen(color);
  };
  colorRow_->onPaletteShown = [](QWidget* palette) {
    if (palette != nullptr) registerOwnPanel(palette->windowHandle());
  };
  layout->addWidget(colorRow_->view());
  layout->addSpacing(12 - 6);

  hidingChoice_ = new HidingChoice(this);
  hidingChoice_->onChoose = [weak](Annotation::Hiding hiding) {
    if (auto sheet = weak.lock()) sheet->toolbar().hidingChosen(hiding);
  };
  // Starts hidden; refresh shows it once the tool or the selection calls for it.
  hidingChoice_->view()->setVisible(false);
  layout->addWidget(hidingChoice_->view());

  struct Action {
    // Serves as the end of the object name and as the key in buttons_, and the loop below also
    // compares it to find undo.
    const char* key;
    QString tip;
    const char* icon;
    const NamedColor& symbolColor;
    std::function<void()> run;
  };
  // The order here is the order on the bar. Undo goes through the toolbar for the checks in
  // undoLast, while the endings call the sheet directly.
  const Action actions[] = {
      {"undo", phrased(u"復原（Ctrl+Z）", u"Undo (Ctrl+Z)"), "vorell.undo", primaryTextColor(),
       [weak] {
         if (auto sheet = weak.lock()) sheet->toolbar().undoLast();
       }},
      {"cancel", phrased(u"取消，不留下這次擷取（Esc）", u"Cancel and drop this capture (Esc)"), "vorell.cancel",
       primaryTextColor(), act(&QuickMarkup::cancelPressed)},
      {"save", phrased(u"存到擷取資料夾，不複製（Ctrl+S）", u"Save to the captures folder without copying (Ctrl+S)"),
       "vorell.save", paletteIndigo(), act(&QuickMarkup::savePressed)},
      {"editor", phrased(u"到編輯器繼續編輯", u"Go on in the editor"), "vorell.editor", palettePink(),
       act(&QuickMarkup::editorPressed)},
  };
  for (const Action& action : actions) {
    auto* button = new GlassButton(action.tip, action.run);
    button->useHoverTip();
    button->setObjectName(QStringLiteral("quickMarkup-%1").arg(QString::fromLatin1(action.key)));
    button->configure(action.icon, action.icon, std::nullopt, std::nullopt, action.symbolColor, false, false);
    buttons_[action.key] = button;
    layout->addWidget(button->glass());
    // string_view compares the characters; comparing the bare pointers would not. The gap after
    // undo comes to 10 + 6 = 16.
    if (std::string_view(action.key) == "undo") layout->addSpacing(16 - 6);
  }
  // The key must match the one in the table: operator[] would add a null entry for an unknown key,
  // and refresh would then skip undo's enabled state.
  undoButton_ = buttons_["undo"];

  auto* copy = new GlassButton(phrased(u"複製到剪貼簿並結束（Return）", u"Copy to the clipboard and finish (Return)"),
                               act(&QuickMarkup::copyPressed));
  copy->useHoverTip();
  copy->setObjectName(QStringLiteral("quickMarkup-copy"));
  copy->configure("vorell.check", "vorell.check", phrased(u"複製", u"Copy"), accentColor(), onColorForeground(), false,
                  false);
  buttons_["copy"] = copy;
  layout->addWidget(copy->glass());

  QWidget* bar = makeGlassBar(row, false, 10, 10, 10, 10);
  auto* panel = new ToolbarPanel;
  auto* content = new QVBoxLayout(panel);
  content->setContentsMargins(0, 0, 0, 0);
  // The panel is always as large as the bar wants, also when a control comes or goes.
  content->setSizeConstraint(QLayout::SetFixedSize);
  content->addWidget(bar);
  panel->resize(panel->sizeHint());
  // Forces the native window into being, since windowHandle() is null for a widget that has none
  // yet.
  panel->winId();
  registerOwnPanel(panel->windowHandle());
  // A QPointer, so place and refit turn into no-ops once the panel's owner has deleted it.
  window_ = panel;
  return panel;
}

void QuickMarkupToolbar::place() {
  QWidget* panel = window_;
  if (panel == nullptr) return;
  const PlacementScreens space = currentPlacementScreens();
  const std::vector<QRectF> usable = space.usableFrames();
  if (usable.empty()) return;
  // Without a screen index, or with one past the end, such as 2 when there are two frames, the
  // first usable frame serves.
  const QRectF visible = screen_ && *screen_ < usable.size() ? usable[*screen_] : usable.front();
  const QSizeF size = panel->size();
  const QPointF origin = placeToolbar(sheet_.place(), visible, size);
  panel->move(space.windowPosition(origin, size).toPoint());
}

void QuickMarkupToolbar::refit() {
  QWidget* panel = window_;
  if (panel == nullptr) return;
  // A control shown or hidden asks for a new layout only later, and every layout between it and
  // the panel keeps its measure until told: the bar is measured again now, from the inside out.
  QWidget* inner = hidingChoice_ != nullptr && hidingChoice_->view() != nullptr ? hidingChoice_->view() : panel;
  // Climbs from the hiding choice's parent to the panel. Without a hiding choice it starts at the
  // panel, which has no parent, and the loop does not run.
  for (QWidget* widget = inner->parentWidget(); widget != nullptr; widget = widget->parentWidget()) {
    if (widget->layout() != nullptr) widget->layout()->invalidate();
    widget->updateGeometry();
    if (widget == panel) break;
  }
  // Runs the layout at once so that the size hint on the next line is the new one; place comes
  // last because it reads the panel's size.
  if (panel->layout() != nullptr) panel->layout()->activate();
  panel->resize(panel->sizeHint());
  place();
}

void QuickMarkupToolbar::refresh() {
  const CanvasView* canvas = sheet_.canvas();
  if (!canvas) return;
  const CanvasModel& model = canvas->model();
  const CanvasModel::Marks selected = model.selectedAnnotations();
  // A selection's first mark decides the colour shown; with nothing selected it is the model's
  // current style.
  if (colorRow_) colorRow_->choose(selected.empty() ? model.style().color : selected.front()->style().color, true);

  for (const auto& [tool, button] : toolButtons_) {
    const bool current = tool == model.tool();
    const std::string icon = iconOf(tool, model.hiding());
    button->configure(icon, icon, std::nullopt,
                      current ? std::optional<NamedColor>(canvasToolColor(tool)) : std::nullopt,
                      current ? onColorForeground() : canvasToolColor(tool), false, false);
  }
  if (undoButton_ != nullptr) undoButton_->setEnabled(sheet_.document()->history().canUndo());

  if (hidingChoice_ && hidingChoice_->view() != nullptr) {
    const bool wanted = model.tool() == CanvasView::Tool::blur || model.selectionIsAllHiding();
    // The model's hiding is the fallback. The first selected mark that has a hiding kind overrides
    // it, so a mark without one followed by a block mark gives block, whatever comes after.
    Annotation::Hiding chosen = model.hiding();
    for (const SharedAnnotation& mark : selected) {
      if (const auto kind = mark->hidingKind()) {
        chosen = *kind;
        break;
      }
    }
    hidingChoice_->markChosen(chosen, true);
    // Asks whether the view would show within its parent. isVisible() would be false while the
    // bar's window is hidden, and a wanted choice would then cause a refit on every refresh.
    if (hidingChoice_->view()->isVisibleTo(hidingChoice_->view()->parentWidget()) != wanted) {
      hidingChoice_->view()->setVisible(wanted);
      refit();
    }
  }
}

void QuickMarkupToolbar::chooseTool(int tag) {
  // A tag that matches no tool leaves the arrow chosen.
  CanvasView::Tool tool = CanvasView::Tool::arrow;
  for (const CanvasView::Tool candidate : allCanvasTools) {
    if (static_cast<int>(candidate) == tag) tool = candidate;
  }
  CanvasView* canvas = sheet_.canvas();
  canvas->model().setTool(tool);
  canvas->setFocus(Qt::OtherFocusReason);
  refresh();
}

void QuickMarkupToolbar::undoLast() {
  if (sheet_.isOver() || sheet_.canvas()->model().isLocked()) return;
  sheet_.document()->undo();
}

void QuickMarkupToolbar::colorChosen(const RGBAColor& color) {
  CanvasModel& model = sheet_.canvas()->model();
  // Changes a copy of the whole style, so its other settings survive a new colour.
  AnnotationStyle style = model.style();
  style.color = color;
  model.setStyle(style);
  model.applyColor(color);
  refresh();
}

void QuickMarkupToolbar::hidingChosen(Annotation::Hiding hiding) {
  sheet_.canvas()->model().chooseHiding(hiding);
  // The blur button's icon and the marked choice both depend on the hiding, so they are read from
  // the model again.
  refresh();
}

}  // namespace Vorell
