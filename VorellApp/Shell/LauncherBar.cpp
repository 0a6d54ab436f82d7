/*
 * Builds the floating launcher bar and runs its life: what it shows, where it stands, and how it
 * folds to one round handle and opens again. The state is three flags, one kept in the settings
 * and two in the bar; a folding rule turns them and an event into new flags and a motion.
 * refresh() then makes the pieces match the flags and fits the window to them, while a timer
 * drives the sliding in between. Moves by the user are stored as the bar's corner, and the bar's
 * own placing is marked so that it is not taken for one. Button presses and menu choices leave
 * through callbacks.
 */
#include "VorellApp/Shell/LauncherBar.h"

#include "VorellApp/Interface/CaptionedButton.h"
#include "VorellApp/Interface/FloatingWindow.h"
#include "VorellApp/Interface/PaintedCut.h"
#include "VorellApp/Interface/PinToEdges.h"
#include "VorellApp/Interface/Glass.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/HoverTip.h"
#include "VorellApp/Shell/CommandButtonLook.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Interface/SymbolImage.h"
#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellApp/Shell/Puck.h"
#include "VorellCore/Commands/CommandFacts.h"
#include "VorellCore/Commands/CommandLook.h"
#include "VorellCore/Interface/BackdropContrast.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Interface/OwnPanels.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Placement/LauncherPlacement.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Shell/LauncherFolding.h"

#include "VorellPlatform/Appearance/DesktopAppearanceWatcher.h"

#include "VorellPlatform/Display/EveryDesktop.h"

#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vorell {

// Other times are derived from this one, so changing it moves them too: at 0.34 the glint lasts
// 0.748 s, the ripple 612 ms, and a postponed setAside() tries again after 390 ms.
double LauncherBar::foldSeconds = 0.34;

namespace {

using LauncherFolding::Event;
using LauncherFolding::Motion;

QString handleTip(bool compact) {
  const InterfaceLanguage language = currentInterfaceLanguage();
  return compact ? phrase(u"點一下展開工具列，拖曳可移動", u"Click to unfold the bar, drag to move it", language)
                 : phrase(u"點一下收合，拖曳可移動，按右鍵有更多選項",
                          u"Click to fold the bar, drag to move it, right-click for more", language);
}

// Used as the usable area while the bar is hidden: it reaches from -1e9 to 1e9 on both axes, so no
// real screen edge limits the fitting.
const QRectF everywhere(-1e9, -1e9, 2e9, 2e9);

// A piece's size in the row: its wish, within the bounds it was given (the holder and
// the divider have fixed sizes and no wish of their own).
QSize pieceSize(const QWidget* view) {
  // The maximum is applied last and wins. A widget fixed at 32 by 32 without a wish reports -1 by
  // -1, which the minimum lifts to 32 by 32.
  return view->sizeHint().expandedTo(view->minimumSize()).boundedTo(view->maximumSize());
}

}  // namespace

// The row lays its views out by hand: while the bar folds, the gaps go negative so that
// every piece slides under the handle, which a box layout cannot do.
class LauncherBar::Row : public QWidget {
public:
  std::vector<QWidget*> views;
  // gaps[i] is the space after views[i], so there is one gap fewer than there are views. Code that
  // walks both must stop one short.
  std::vector<double> gaps;
  // The ring that ripples out of the handle: progress 0…1 while it plays.
  double rippleProgress = -1;

  void setViews(std::vector<QWidget*> arranged) {
    views = std::move(arranged);
    for (QWidget* view : views) view->setParent(this);
    // An empty row is handled apart because size() - 1 is unsigned and would wrap round to a huge
    // count.
    gaps.assign(views.empty() ? 0 : views.size() - 1, spacing);
    // The handle lies over the pieces that slide under it.
    if (!views.empty()) views.front()->raise();
  }

  // Counts the resting spacing and not the current gaps, so the row's wish stays the same while a
  // fold squeezes the pieces together. Hidden pieces add neither width nor spacing, which is what
  // makes the compact bar small.
  QSize sizeHint() const override {
    double width = 0;
    int height = 0;
    bool first = true;
    for (QWidget* view : views) {
      if (view->isHidden()) continue;
      if (!first) width += spacing;
      first = false;
      const QSize hint = pieceSize(view);
      width += hint.width();
      height = std::max(height, hint.height());
    }
    return {static_cast<int>(std::ceil(width)), height};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

  // Places the pieces from the current gaps, so it has to run after every change to them. A hidden
  // piece is passed over together with the gap behind it.
  void arrange() {
    double x = 0;
    for (std::size_t index = 0; index < views.size(); ++index) {
      QWidget* view = views[index];
      if (view->isHidden()) continue;
      const QSize hint = pieceSize(view);
      view->setGeometry(static_cast<int>(std::lround(x)), 0, hint.width(), hint.height());
      // With widths 32 and 60 and a gap of 8 the second piece stands at 40; with a gap of -32 it
      // stands at 0, fully under the handle. The sum stays a double and is rounded only when
      // placing, so rounding errors do not add up over the row.
      x += hint.width() + (index < gaps.size() ? gaps[index] : 0);
    }
    update();
  }

protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    arrange();
  }
  void paintEvent(QPaintEvent*) override {
    if (rippleProgress < 0 || views.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF holder = QRectF(views.front()->geometry());
    // The ring starts on the handle's edge and grows to one and a half times its radius while it
    // fades: a 42 wide handle gives a radius of 21 at progress 0 and 31.5 at progress 1, with the
    // alpha going from 0.8 to 0.
    const double radius = holder.width() / 2 * (1 + 0.5 * rippleProgress);
    QColor ring = accentColor().current();
    ring.setAlphaF(0.8 * (1 - rippleProgress));
    painter.setPen(QPen(ring, 2));
    painter.drawEllipse(holder.center(), radius, radius);
  }
};

// The bar's window: above other windows, never focused, and moved by its background.
class LauncherBar::Panel : public QWidget {
public:
  // Called for every move event, whether the user or the bar itself moved the window; panelMoved()
  // tells the two apart.
  std::function<void()> onMove;

  Panel() {
    setObjectName(QStringLiteral("launcherBar"));
    makeFloatingWindow(this);
    cut_ = new PaintedCut(this);
  }

  PaintedCut* cut() const { return cut_; }

protected:
  void moveEvent(QMoveEvent* event) override {
    QWidget::moveEvent(event);
    if (onMove) onMove();
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) dragStart_ = std::make_pair(event->globalPosition(), pos());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!dragStart_) return;
    // Reckoned from where the drag began and not from the last event, so nothing drifts. Pressed
    // at (500, 300) with the panel at (400, 280), a pointer now at (530, 310) puts the panel at
    // (430, 290).
    move(dragStart_->second + (event->globalPosition() - dragStart_->first).toPoint());
  }
  void mouseReleaseEvent(QMouseEvent*) override { dragStart_.reset(); }

private:
  // Where the pointer and the panel were at the left press. Empty means no drag is under way, and
  // releasing any button empties it.
  std::optional<std::pair<QPointF, QPoint>> dragStart_;
  PaintedCut* cut_ = nullptr;
};

// The reverse of rawValue(), found by trying the choices in the list. A choice left out of that
// list would never be found from its text; unknown text gives none.
std::optional<LauncherBar::MenuChoice> LauncherBar::menuChoice(std::string_view raw) {
  for (MenuChoice choice :
       {MenuChoice::fold, MenuChoice::words, MenuChoice::putAway, MenuChoice::usualPlace, MenuChoice::settings}) {
    if (rawValue(choice) == raw) return choice;
  }
  return std::nullopt;
}

std::string LauncherBar::rawValue(MenuChoice choice) {
  switch (choice) {
    case MenuChoice::fold:
      return "fold";
    case MenuChoice::words:
      return "words";
    case MenuChoice::putAway:
      return "putAway";
    case MenuChoice::usualPlace:
      return "usualPlace";
    case MenuChoice::settings:
      return "settings";
  }
  return {};
}

std::vector<LauncherBar::MenuEntry> LauncherBar::menuEntries(bool compact, bool showsLabels) {
  const InterfaceLanguage language = currentInterfaceLanguage();
  std::vector<MenuEntry> entries;
  if (compact) {
    entries.push_back({false, phrase("展開工具列", "Unfold the Bar", language), "vorell.zoom.fit", MenuChoice::fold,
                       std::nullopt, false});
  } else {
    entries.push_back({false, phrase("收合成一顆按鈕", "Fold to One Button", language), "vorell.shrink",
                       MenuChoice::fold, std::nullopt, false});
  }
  entries.push_back({false, phrase("按鈕下方顯示文字", "Words under the Buttons", language), "vorell.caption",
                     MenuChoice::words, std::nullopt, showsLabels});
  entries.push_back({false, phrase("隱藏工具列", "Hide the Bar", language), "vorell.eye.off", MenuChoice::putAway,
                     ShortcutAction::toggleLauncher, false});
  entries.push_back({false, phrase("回到預設位置", "Back to the Usual Place", language), "vorell.undo",
                     MenuChoice::usualPlace, std::nullopt, false});
  // The separator's choice is only a filler: makeMenu() goes on to the next entry before it reads
  // it.
  entries.push_back(MenuEntry{true, {}, {}, MenuChoice::fold, std::nullopt, false});
  entries.push_back(
      {false, phrase("設定…", "Settings…", language), "vorell.settings", MenuChoice::settings, std::nullopt, false});
  return entries;
}

// The order counts: build() hangs its pieces in the panel and around the handle, so both are made
// before it runs. The two functions set first can be exchanged later, and their callers also cope
// with them being empty.
LauncherBar::LauncherBar(SettingsStore& settings) : settings_(settings) {
  // Read once: the question goes over the session bus and folds must not wait for it.
  const bool reduces = VorellPlatform::readReducesMotion();
  reducesMotion = [reduces] { return reduces; };
  readBackdrop = [](const QRect& pixels) -> std::optional<QImage> {
    // With a compositing manager the bar is drawn over the desktop by it, and the root
    // window's pixels are not what lies under the bar.
    if (windowsCanBeTranslucent()) return std::nullopt;
    QScreen* screen = QGuiApplication::screenAt(pixels.center());
    if (!screen) return std::nullopt;
    // The root window holds every screen: the place is in its pixels.
    const QImage grabbed = screen->grabWindow(0, pixels.x(), pixels.y(), pixels.width(), pixels.height()).toImage();
    if (grabbed.isNull()) return std::nullopt;
    return grabbed;
  };
  panel_ = new Panel;
  panel_->onMove = [this] { panelMoved(); };
  puck_ = new Puck;
  // Whole-number division gives 16 ms. The beat only sets how often foldStep() runs; the progress
  // comes from the clock, so a late beat skips ahead and does not lengthen the fold.
  foldTimer_.setInterval(1000 / 60);
  connect(&foldTimer_, &QTimer::timeout, this, [this] { foldStep(); });
  applyConcealing();
  build();
  // After the desktop has settled the windows of a screen that went away or shrank.
  const auto lookAgain = [this] { QTimer::singleShot(0, this, [this] { keepOnAScreen(); }); };
  const auto watchScreen = [this, lookAgain](QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, lookAgain);
  };
  for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
  connect(qGuiApp, &QGuiApplication::screenAdded, this, watchScreen);
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, lookAgain);
}

LauncherBar::~LauncherBar() {
  // The panel is a window without a parent, so no other widget deletes it. Its child widgets go
  // with it.
  delete panel_;
}

// Makes all pieces anew. The button map and the remembered open size are dropped first, because
// they belong to the pieces deleted below. Pointers handed out earlier by buttonsByCommand() or
// arrangedViews() do not survive a call.
void LauncherBar::build() {
  items_.clear();
  openSize_.reset();
  if (row_) {
    // The handle outlives the rows built around it.
    puck_->setParent(nullptr);
  }
  // The old layout must go before a new one is made, since Qt does not put a second layout on a
  // widget that has one. Deleting it leaves the widgets in place, so the loop removes them; it
  // takes direct children only, as deeper ones are deleted by their parents.
  delete panel_->layout();
  for (QWidget* child : panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;

  // The callbacks below sit in widgets and may be called when the bar is gone, so they hold it
  // weakly and check it each time.
  QPointer<LauncherBar> bar(this);
  puck_->onClick = [bar] {
    if (bar) bar->toggleFolded();
  };
  puck_->onMoved = [bar] {
    if (bar) bar->storeCorner();
  };
  puck_->menuMaker = [bar]() -> QMenu* { return bar ? bar->makeMenu() : nullptr; };

  holderFill_ = new GlassFill(glassFillColor());
  holderFill_->setCornerRadius(16);
  pinToEdges(puck_, holderFill_, 0);
  holder_ = new GlassPiece(false, 16);
  holder_->setContentView(holderFill_);
  holder_->setFixedSize(32, 32);
  holder_->setObjectName(QStringLiteral("launcherHandleHolder"));

  divider_ = new QWidget;
  divider_->setObjectName(QStringLiteral("launcherDivider"));
  QWidget* line = makeBarDivider();
  auto* dividerLayout = new QHBoxLayout(divider_);
  dividerLayout->setContentsMargins(0, 0, 0, 0);
  dividerLayout->addWidget(line, 0, Qt::AlignCenter);
  divider_->setFixedSize(line->minimumWidth(), 32);

  // The holder has to be first: the row raises its front view above the others, and the fold fades
  // every view except the one at index 0.
  std::vector<QWidget*> views{holder_};
  for (Command command : barCommands) {
    auto* button = new GlassButton(QString(), [bar, command] {
      if (bar) bar->pressed(command);
    });
    button->setObjectName(QStringLiteral("launcher.") + QString::fromStdString(caseName(command)));
    auto* captioned = new CaptionedButton(button, true);
    items_[command] = captioned;
  }
  // The raw value decides the side of the divider: a command with 3 stands before it, one with 7
  // after it. Within each side the order of barCommands is kept.
  for (Command command : barCommands) {
    if (commandRawValue(command) <= 4) views.push_back(items_[command]);
  }
  views.push_back(divider_);
  for (Command command : barCommands) {
    if (commandRawValue(command) >= 5) views.push_back(items_[command]);
  }
  row_ = new Row;
  row_->setViews(views);

  QWidget* content = makeGlassBar(row_, false, 10, 10, 10, 10);
  auto* outer = new QHBoxLayout(panel_);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(content);
  refresh();
}

QWidget* LauncherBar::panel() const {
  return panel_.data();
}

Puck* LauncherBar::puck() const {
  return puck_.data();
}

QWidget* LauncherBar::divider() const {
  return divider_.data();
}

bool LauncherBar::isCompact() const {
  // Worked out from the flags on each call, so it is right as soon as one of them changes. Only
  // the first flag is kept in the settings; the other two last as long as this object.
  return LauncherFolding::isCompact({settings_.launcherIsFolded(), isAside_, isOpenedWhileAside_});
}

bool LauncherBar::animates() const {
  // A hidden bar does not animate, as nobody would see it. Without a reducesMotion function,
  // motion is allowed.
  return panel_->isVisible() && !(reducesMotion && reducesMotion());
}

void LauncherBar::refresh() {
  // A running fold works with widths measured at its start; resizing the holder or hiding pieces
  // now would pull them apart. The completions that end a fold to compact call this again.
  if (isFolding_) return;
  const bool compact = isCompact();
  if (compact) {
    puck_->showDisc();
  } else {
    puck_->setSymbol("vorell.handle", primaryTextColor());
  }
  const int side = compact ? 42 : 32;
  // Half the side as the radius keeps the handle a circle: 42 gives 21 when compact, 32 gives 16
  // when open.
  holder_->setFixedSize(side, side);
  holder_->setCornerRadius(side / 2.0);
  holderFill_->setCornerRadius(side / 2.0);
  holder_->update();
  puck_->setTip(handleTip(compact));

  const bool showsLabels = settings_.launcherShowsLabels();
  for (const auto& [command, captioned] : items_) {
    const CommandLook look = commandLook(command, settings_, isRecording, countdown);
    GlassButton* button = captioned->button();
    // Buttons that stand out keep their name beside the symbol when captions are off.
    std::optional<QString> words;
    if (look.tint && !showsLabels) words = QString::fromStdString(look.label);
    button->setToolTip(QString::fromStdString(look.tip));
    showCommandLook(*button, look, words);
    button->useHoverTip();
    // With captions on, the name stands in the caption and the words beside the symbol stay empty,
    // so a name is not shown twice.
    captioned->setCaption(showsLabels ? std::optional<QString>(QString::fromStdString(look.label)) : std::nullopt,
                          std::nullopt);
    captioned->setVisible(!compact);
  }
  divider_->setVisible(!compact);
  // Must come last, because the window is measured from the pieces that are visible by now.
  fitToContent();
}

std::map<Command, GlassButton*> LauncherBar::buttonsByCommand() const {
  std::map<Command, GlassButton*> buttons;
  for (const auto& [command, captioned] : items_) buttons[command] = captioned->button();
  return buttons;
}

std::vector<QWidget*> LauncherBar::arrangedViews() const {
  return row_ ? row_->views : std::vector<QWidget*>();
}

const std::vector<double>& LauncherBar::gaps() const {
  return row_->gaps;
}

// Two marks are needed. isPlacing_ covers move events that arrive during setGeometry(); placedAt_
// covers the window manager's confirmation, which can arrive after this has returned.
void LauncherBar::placeFrame(const QRect& frame) {
  isPlacing_ = true;
  placedAt_ = frame.topLeft();
  panel_->setGeometry(frame);
  isPlacing_ = false;
}

void LauncherBar::relayout() {
  // A piece's size comes up through layouts nested inside it (the button's words, its glass,
  // its caption), each of which would hear of a change only in a later turn of the event loop
  // and meanwhile answer the size it had: all of them are asked afresh now.
  for (QWidget* view : row_->views) {
    for (QWidget* inner : view->findChildren<QWidget*>()) {
      if (QLayout* layout = inner->layout()) layout->invalidate();
      inner->updateGeometry();
    }
    if (QLayout* layout = view->layout()) layout->invalidate();
    view->updateGeometry();
  }
  // The row's size changes with the pieces it shows; every layout above it must ask again, and
  // forget the size it kept for the widget it holds.
  for (QWidget* view = row_; view != nullptr; view = view->parentWidget()) {
    if (QLayout* layout = view->layout()) layout->invalidate();
    if (view == panel_) break;
    view->updateGeometry();
  }
  // Lays out at once, since fitToContent() and measureOpenSize() read the panel's size hint
  // straight after this.
  panel_->layout()->activate();
}

void LauncherBar::fitToContent() {
  relayout();
  row_->arrange();
  const QSize size = panel_->sizeHint();
  // Remembered whenever the bar is open, so that openFrame() can answer for a compact bar without
  // measuring.
  if (!isCompact()) openSize_ = QSizeF(size);
  if (panel_->size() == size) return;
  const PlacementScreens space = currentPlacementScreens();
  QRectF usable = everywhere;
  if (panel_->isVisible()) {
    if (QScreen* screen = panel_->screen()) usable = space.toPlacement(QRectF(screen->availableGeometry()));
  }
  const QRectF frame = space.toPlacement(QRectF(panel_->geometry()));
  const QRectF fitted = LauncherPlacement::resizeKeepingTopLeft(frame, QSizeF(size), usable);
  placeFrame(space.fromPlacement(fitted).toRect());
}

// Showing also works on a bar that is already visible: it is placed again from the stored corner,
// which keepOnAScreen() and the "usual place" choice rely on. refresh() comes first so that the
// size used for placing is the current one.
void LauncherBar::setShown(bool shown) {
  if (!shown) {
    HoverTip::shared().hide();
    panel_->hide();
    return;
  }
  refresh();
  const PlacementScreens space = currentPlacementScreens();
  const std::vector<QRectF> usable = space.usableFrames();
  const QRectF fallback = usable.empty() ? QRectF() : usable.front();
  const QSizeF size(panel_->sizeHint());
  const QRectF frame = LauncherPlacement::place(settings_.launcherCorner(), usable, size, fallback);
  placeFrame(space.fromPlacement(frame).toRect());
  // Set again because placeFrame() has just cleared it: a move event sent while the window is
  // being shown must not be stored as the user's corner.
  isPlacing_ = true;
  // The bar stays with the user on every virtual desktop.
  if (panel_->windowHandle() == nullptr) panel_->winId();
  VorellPlatform::showOnEveryDesktop(panel_->windowHandle());
  panel_->show();
  panel_->raise();
  isPlacing_ = false;
  followBackdrop();
}

void LauncherBar::followBackdrop() {
  std::optional<bool> light;
  if (readBackdrop && panel_->isVisible()) {
    // The captions stand at the bar's foot; the desktop just below and beside the bar is what
    // they are read against, and holds none of the bar's own pixels.
    const QRect frame = panel_->frameGeometry();
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect desktop = primary ? primary->virtualGeometry() : QRect();
    constexpr int band = 12;
    // For a bar at (100, 50) of 300 by 60 the first strip is 324 by 12 at (88, 110) and the second
    // the same size at (88, 38). A strip with fewer than 6 rows on the desktop is passed over, so
    // a bar at the bottom edge is judged by the strip above it.
    for (const QRect& side : {QRect(frame.left() - band, frame.bottom() + 1, frame.width() + 2 * band, band),
                              QRect(frame.left() - band, frame.top() - band, frame.width() + 2 * band, band)}) {
      const QRect inside = side & desktop;
      if (inside.height() < band / 2) continue;
      if (auto pixels = readBackdrop(inside)) light = BackdropContrast::wantsLightText(*pixels);
      // Asks whether there is an answer, not whether it is true: a reading of "dark text" ends the
      // search as well. If neither strip can be read, the captions are given no value.
      if (light) break;
    }
  }
  for (const auto& [command, captioned] : items_) captioned->setLightText(light);
}

void LauncherBar::keepOnAScreen() {
  if (!panel_->isVisible()) return;
  const QPoint corner = panel_->geometry().topLeft();
  for (const QScreen* screen : QGuiApplication::screens()) {
    // Only the top left corner counts, against the whole screen. With a single 1920 by 1080 screen
    // left at the origin, a corner at (2200, 100) lies on none, and the bar is placed again from
    // its stored corner.
    if (screen->geometry().contains(corner)) return;
  }
  setShown(true);
}

bool LauncherBar::isShown() const {
  return panel_->isVisible();
}

void LauncherBar::applyConcealing() {
  // This desktop has no per-window sharing switch; registering is what keeps the bar
  // out of the application's own captures and recordings.
  if (panel_->windowHandle() == nullptr) panel_->winId();
  // windowHandle() is null until the native window exists, and winId() creates it, so there is a
  // window to register here.
  registerOwnPanel(panel_->windowHandle());
}

void LauncherBar::pressed(Command command) {
  if (onCommand) onCommand(command);
}

void LauncherBar::panelMoved() {
  if (isPlacing_ || !panel_->isVisible()) return;
  // The window manager confirming a place the bar chose itself is no move of the user's.
  if (placedAt_ && panel_->pos() == *placedAt_) return;
  // Once the bar has been moved elsewhere the remembered place is dropped; otherwise dragging it
  // back to exactly that spot would not be stored.
  placedAt_.reset();
  storeCorner();
  followBackdrop();
  if (onMoved) onMoved();
}

void LauncherBar::storeCorner() {
  const PlacementScreens space = currentPlacementScreens();
  settings_.setLauncherCorner(LauncherPlacement::topLeft(space.toPlacement(QRectF(panel_->geometry()))));
}

// The two directions run in opposite order. Unfolding refreshes first, so that the pieces are
// shown and the window is wide enough for them to slide out; folding slides first and shrinks the
// window only when finished. Clicks during a fold are ignored.
void LauncherBar::toggleFolded() {
  if (isFolding_) return;
  HoverTip::shared().hide();
  const LauncherFolding::State state{settings_.launcherIsFolded(), isAside_, isOpenedWhileAside_};
  const auto transition = LauncherFolding::apply(state, Event::toggle, animates());
  // Taken from the state before the change: a bar that was compact is now opening.
  const bool unfolding = LauncherFolding::isCompact(state);
  settings_.setLauncherIsFolded(transition.to.folded);
  isOpenedWhileAside_ = transition.to.openedWhileAside;
  if (unfolding) {
    refresh();
    // Stored after refresh(), because fitting the wider bar may have moved its corner.
    storeCorner();
    if (transition.motion == Motion::unfold) animateFold(false, {});
    return;
  }
  QPointer<LauncherBar> bar(this);
  const auto finish = [bar] {
    if (!bar) return;
    bar->storeCorner();
    bar->refresh();
    bar->glintAndRipple();
  };
  if (transition.motion == Motion::fold) {
    animateFold(true, finish);
  } else {
    finish();
  }
}

// Folds or opens the bar without touching the folded setting, so the user's own choice is still
// there when the bar steps back. Being told the same thing twice does nothing.
void LauncherBar::setAside(bool aside) {
  if (aside == isAside_) return;
  if (isFolding_) {
    QPointer<LauncherBar> bar(this);
    // The change waits for the running fold plus a margin: 0.34 + 0.05 s gives 390 ms. It then
    // goes through the whole method again, so it is checked against the state of that moment.
    QTimer::singleShot(static_cast<int>(std::lround((foldSeconds + 0.05) * 1000)), this, [bar, aside] {
      if (bar) bar->setAside(aside);
    });
    return;
  }
  const LauncherFolding::State state{settings_.launcherIsFolded(), isAside_, isOpenedWhileAside_};
  const auto transition = LauncherFolding::apply(state, aside ? Event::stepAside : Event::stepBack, animates());
  isAside_ = transition.to.aside;
  isOpenedWhileAside_ = transition.to.openedWhileAside;
  if (transition.motion == Motion::fold) {
    animateFold(true, settleCompact());
    return;
  }
  refresh();
  if (transition.motion == Motion::unfold) animateFold(false, {});
  if (transition.glints) glintAndRipple();
}

void LauncherBar::refoldAside() {
  if (isFolding_) return;
  const LauncherFolding::State state{settings_.launcherIsFolded(), isAside_, isOpenedWhileAside_};
  const auto transition = LauncherFolding::apply(state, Event::foldBackAfterUse, animates());
  // The event changes nothing in this state, so the bar is left without a needless refresh or
  // glint.
  if (transition.to == state) return;
  isOpenedWhileAside_ = transition.to.openedWhileAside;
  if (transition.motion == Motion::fold) {
    animateFold(true, settleCompact());
  } else {
    // The first pair of brackets makes the callback, the second runs it at once, as there is no
    // fold to wait for.
    settleCompact()();
  }
}

// The end of a fold that was not the user's click: the same as in toggleFolded(), but the corner
// is not stored.
std::function<void()> LauncherBar::settleCompact() {
  QPointer<LauncherBar> bar(this);
  return [bar] {
    if (!bar) return;
    bar->refresh();
    bar->glintAndRipple();
  };
}

// Opens the bar within this call: motion is refused to the folding rule, so the pieces have their
// final places on return.
void LauncherBar::openUnfolded() {
  if (isFolding_ || !isCompact()) return;
  const auto transition = LauncherFolding::apply({settings_.launcherIsFolded(), isAside_, isOpenedWhileAside_},
                                                 Event::openWithoutAnimation, false);
  settings_.setLauncherIsFolded(transition.to.folded);
  isOpenedWhileAside_ = transition.to.openedWhileAside;
  refresh();
}

QSizeF LauncherBar::measureOpenSize() {
  // Every piece shown at its open size for a moment, measured, and put back; nothing is
  // drawn in between.
  std::vector<bool> hidden;
  // isHidden() is the piece's own flag; isVisible() would be false for every piece while the
  // window is hidden, and putting that back would hide them all.
  for (QWidget* view : row_->views) hidden.push_back(view->isHidden());
  const QSize holderSize = holder_->size();
  for (QWidget* view : row_->views) view->setHidden(false);
  holder_->setFixedSize(32, 32);
  relayout();
  const QSizeF size(panel_->sizeHint());
  for (std::size_t index = 0; index < hidden.size(); ++index) row_->views[index]->setHidden(hidden[index]);
  holder_->setFixedSize(holderSize);
  // The second pass makes the layouts forget the open size, so that the panel's size hint is the
  // compact one again.
  relayout();
  openSize_ = size;
  return size;
}

// The frame the bar has when open, from its present corner: a compact bar at (100, 50) with an
// open size of 480 by 70 gives (100, 50, 480, 70). An open bar gives its own frame.
QRectF LauncherBar::openFrame() {
  const QRect frame = panel_->geometry();
  QSizeF size(frame.size());
  if (isCompact()) {
    size = openSize_ ? *openSize_ : measureOpenSize();
    // Measuring lays the panel out at the open size for a moment; it keeps its own frame.
    if (panel_->geometry() != frame) placeFrame(frame);
  }
  return {QPointF(frame.topLeft()), size};
}

// Expects the pieces to be visible, because the widths are taken here and a hidden piece counts as
// 0. That is why unfolding callers refresh first and folding callers refresh in the completion.
void LauncherBar::animateFold(bool folding, std::function<void()> completion) {
  row_->arrange();
  foldWidths_.clear();
  for (QWidget* view : row_->views) foldWidths_.push_back(view->isHidden() ? 0 : pieceSize(view).width());
  isFolding_ = true;
  foldFolding_ = folding;
  foldCompletion_ = std::move(completion);
  // Progress measures how folded the bar is: folding starts at 0, unfolding at 1.
  const double start = folding ? 0 : 1;
  for (std::size_t index = 0; index + 1 < row_->views.size(); ++index) {
    row_->gaps[index] = LauncherFolding::spacingAfter(foldWidths_[index], spacing, start);
  }
  for (std::size_t index = 1; index < row_->views.size(); ++index) {
    auto* fade = new QGraphicsOpacityEffect(row_->views[index]);
    fade->setOpacity(folding ? 1 : 0);
    // Folding begins opaque, so the effect is off. Unfolding begins at opacity 0 with it on, so
    // the pieces do not flash up before the first step.
    fade->setEnabled(!folding);
    row_->views[index]->setGraphicsEffect(fade);
  }
  row_->arrange();
  foldStart_ = steadySeconds();
  foldTimer_.start();
}

void LauncherBar::foldStep() {
  // At 0.085 s of 0.34 t is 0.25; a beat that comes after the end is held at 1, so the last step
  // lands exactly on the final places.
  const double t = std::min(1.0, (steadySeconds() - foldStart_) / foldSeconds);
  const double p = LauncherFolding::progress(t, foldFolding_);
  for (std::size_t index = 0; index + 1 < row_->views.size(); ++index) {
    row_->gaps[index] = LauncherFolding::spacingAfter(foldWidths_[index], spacing, p);
  }
  const double alpha = LauncherFolding::fadedAlpha(p);
  for (std::size_t index = 1; index < row_->views.size(); ++index) {
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(row_->views[index]->graphicsEffect())) {
      fade->setOpacity(alpha);
      // An opaque fade, or one too near opaque to tell, draws the piece straight onto the
      // window, where the effects inside it (the captions' halos, the glass) cannot paint.
      fade->setEnabled(LauncherFolding::looksFaded(alpha));
    }
  }
  row_->arrange();
  if (t < 1) return;
  foldTimer_.stop();
  // After a fold this would spread the pieces out again, but the completion hides them within this
  // same call, before anything is painted.
  std::fill(row_->gaps.begin(), row_->gaps.end(), spacing);
  // Every piece ends opaque, whatever happened in between.
  for (std::size_t index = 1; index < row_->views.size(); ++index) row_->views[index]->setGraphicsEffect(nullptr);
  // Cleared before the completion, which calls refresh(); that would return at once with the flag
  // still set. Taking the completion out of its member first also lets it start another fold with
  // a completion of its own.
  isFolding_ = false;
  if (auto completion = std::exchange(foldCompletion_, {})) completion();
  // An unfold has no completion, so the restored gaps are applied here.
  row_->arrange();
}

void LauncherBar::glintAndRipple() {
  if (!panel_->isVisible()) return;
  puck_->glint(foldSeconds * 2.2);
  auto* ripple = new QVariantAnimation(this);
  ripple->setStartValue(0.0);
  ripple->setEndValue(1.0);
  ripple->setDuration(static_cast<int>(std::lround(foldSeconds * 1.8 * 1000)));
  ripple->setEasingCurve(QEasingCurve::OutQuad);
  // Held weakly because build() may replace the row while the ripple still plays.
  QPointer<Row> row(row_);
  connect(ripple, &QVariantAnimation::valueChanged, this, [row](const QVariant& value) {
    if (!row) return;
    row->rippleProgress = value.toDouble();
    row->update();
  });
  connect(ripple, &QVariantAnimation::finished, this, [row] {
    if (!row) return;
    // A negative progress tells the row to draw no ring.
    row->rippleProgress = -1;
    row->update();
  });
  ripple->start(QAbstractAnimation::DeleteWhenStopped);
}

QMenu* LauncherBar::makeMenu() {
  // Made without a parent and not kept here, so it is up to the caller to delete it.
  auto* menu = new QMenu;
  menu->setObjectName(QStringLiteral("launcherHandleMenu"));
  QPointer<LauncherBar> bar(this);
  const double ratio = qApp ? std::max(qApp->devicePixelRatio(), 2.0) : 2.0;
  for (const MenuEntry& entry : menuEntries(isCompact(), settings_.launcherShowsLabels())) {
    if (entry.separator) {
      menu->addSeparator();
      continue;
    }
    QString title = QString::fromStdString(entry.title);
    // The keys are only written into the title, after a full-width space; the action gets no
    // shortcut of its own and does not catch the keys.
    if (entry.keys) title += QChar(0x3000) + QString::fromStdString(settings_.shortcut(*entry.keys).displayText());
    QAction* action = menu->addAction(title);
    action->setObjectName(QStringLiteral("launcherMenu.") + QString::fromStdString(rawValue(entry.does)));
    if (auto symbol = symbolImage(entry.symbol, 17, 1, 13, ratio)) {
      QImage shown = tintedSymbol(*symbol, primaryTextColor().current());
      // An image 34 pixels wide for a side of 17 gets a ratio of 2, so it is drawn at its intended
      // size and stays sharp.
      shown.setDevicePixelRatio(shown.width() / symbol->side);
      action->setIcon(QIcon(QPixmap::fromImage(shown)));
    }
    // Only an entry that is on becomes checkable, so the others show no empty box. This comes
    // before setChecked(), which has no effect on an action that is not checkable.
    action->setCheckable(entry.isOn);
    action->setChecked(entry.isOn);
    connect(action, &QAction::triggered, this, [bar, choice = entry.does] {
      if (bar) bar->choose(choice);
    });
  }
  return menu;
}

// Puts a hidden bar in place fully transparent and compact, and returns the handle's rectangle,
// 1.5 smaller on each side, and whether the bar is compact. finishArrival() has to follow, or the
// bar stays invisible. A bar already on screen keeps its state.
std::pair<QRectF, bool> LauncherBar::prepareArrival() {
  if (!panel_->isVisible()) {
    // True when the bar would have shown open. It is then marked folded for the arrival, and
    // finishArrival() unfolds it again.
    unfoldsOnArrival_ = !settings_.launcherIsFolded() && (!isAside_ || isOpenedWhileAside_);
    if (unfoldsOnArrival_) settings_.setLauncherIsFolded(true);
    panel_->setWindowOpacity(0);
    setShown(true);
  }
  if (QLayout* layout = panel_->layout()) layout->activate();
  relayout();
  const QRectF handle = placementRect(currentPlacementScreens(), puck_, puck_->rect());
  return {handle.adjusted(1.5, 1.5, -1.5, -1.5), isCompact()};
}

void LauncherBar::finishArrival() {
  panel_->setWindowOpacity(1);
  glintAndRipple();
  // Reading the flag also clears it, so a later arrival does not unfold the bar by mistake.
  if (!std::exchange(unfoldsOnArrival_, false)) return;
  QPointer<LauncherBar> bar(this);
  QTimer::singleShot(500, this, [bar] {
    // Half a second later the user may have opened or hidden the bar; toggling an open bar would
    // fold it.
    if (bar && bar->isCompact() && bar->panel_->isVisible()) bar->toggleFolded();
  });
}

void LauncherBar::choose(MenuChoice choice) {
  switch (choice) {
    case MenuChoice::fold:
      toggleFolded();
      break;
    case MenuChoice::words:
      settings_.setLauncherShowsLabels(!settings_.launcherShowsLabels());
      // The captions change the bar's size. While compact, refresh() does not renew the remembered
      // open size, so it is dropped and openFrame() measures it when asked.
      openSize_.reset();
      refresh();
      storeCorner();
      if (onLookChanged) onLookChanged();
      break;
    case MenuChoice::putAway:
      if (onPutAway) onPutAway();
      break;
    case MenuChoice::usualPlace:
      // No stored corner stands for the usual place, and setShown(true) moves the visible bar
      // there.
      settings_.setLauncherCorner(std::nullopt);
      setShown(true);
      break;
    case MenuChoice::settings:
      if (onCommand) onCommand(Command::settings);
      break;
  }
}

}  // namespace Vorell
