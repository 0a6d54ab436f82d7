/*
 * Makes, places, fills and discards the settings window. Presenting reuses a window that still
 * exists or makes one, and showSettingsPane then swaps the pane's view, fits the height and queues
 * a position check for the next turn of the event loop. A window filter catches Escape, closing
 * and activation; a closed window is dropped a turn later, so a reopening in between can keep it.
 * Replacing the window after an interface change skips the closing steps and carries the pane and
 * corner over through pane_, corner_ and beingMadeAnew_.
 */
#include "VorellApp/Settings/SettingsWindowController.h"

#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Interface/WindowChrome.h"
#include "VorellApp/OwnWindows/ActivationPolicy.h"
#include "VorellApp/OwnWindows/ComeForward.h"
#include "VorellApp/Settings/CapturePane.h"
#include "VorellApp/Settings/EditorPane.h"
#include "VorellApp/Settings/GeneralPane.h"
#include "VorellApp/Settings/HelpPane.h"
#include "VorellApp/Settings/PermissionsSection.h"
#include "VorellApp/Settings/RecordingPane.h"
#include "VorellApp/Settings/SettingSwitch.h"
#include "VorellApp/Settings/ShortcutsPane.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Placement/PlacementScreens.h"
#include "VorellCore/Placement/WindowPlacement.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

constexpr int narrowestWidth = 600;
// The outer stack's side insets and the room beside the tab row.
constexpr int sideInset = 20;
constexpr int tabRowRoom = 44;

}  // namespace

std::string SettingsWindowController::rawValue(Pane pane) {
  switch (pane) {
    case Pane::general:
      return "general";
    case Pane::capture:
      return "capture";
    case Pane::editor:
      return "editor";
    case Pane::recording:
      return "recording";
    case Pane::shortcuts:
      return "shortcuts";
    case Pane::troubleshooting:
      return "troubleshooting";
  }
  return {};
}

// Searches by comparing with rawValue, so the two directions cannot drift apart. The match is
// exact: "general" is found, "General" is not.
std::optional<SettingsWindowController::Pane> SettingsWindowController::paneNamed(std::string_view rawValue) {
  for (Pane pane : shownPanes) {
    if (SettingsWindowController::rawValue(pane) == rawValue) return pane;
  }
  return std::nullopt;
}

QString SettingsWindowController::tabTitle(Pane pane) {
  switch (pane) {
    case Pane::general:
      return phrased(u"一般", u"General");
    case Pane::capture:
      return phrased(u"擷取", u"Capture");
    case Pane::editor:
      return phrased(u"編輯器", u"Editor");
    case Pane::recording:
      return phrased(u"錄影", u"Recording");
    case Pane::shortcuts:
      return phrased(u"快捷鍵", u"Shortcuts");
    case Pane::troubleshooting:
      // The English title is Help, while the Chinese says troubleshooting.
      return phrased(u"疑難排解", u"Help");
  }
  return {};
}

std::string SettingsWindowController::tabSymbol(Pane pane) {
  switch (pane) {
    case Pane::general:
      return "vorell.settings";
    case Pane::capture:
      return "vorell.capture";
    case Pane::editor:
      return "vorell.editor";
    case Pane::recording:
      return "vorell.rec";
    case Pane::shortcuts:
      return "vorell.keyboard";
    case Pane::troubleshooting:
      return "vorell.help";
  }
  return {};
}

const NamedColor& SettingsWindowController::tabColor(Pane pane) {
  switch (pane) {
    case Pane::general:
      return paletteBlue();
    case Pane::capture:
      return paletteOrange();
    case Pane::editor:
      return palettePink();
    case Pane::recording:
      return paletteRed();
    case Pane::shortcuts:
      return paletteIndigo();
    case Pane::troubleshooting:
      return paletteCyan();
  }
  return paletteBlue();
}

SettingsWindowController::SettingsWindowController(SettingsStore& settings, Callback suspendHotkeys,
                                                   Callback applyHotkeys, Callback interfaceChanged,
                                                   Callback settingsChanged)
    : suspendHotkeys(std::move(suspendHotkeys)),
      applyHotkeys(std::move(applyHotkeys)),
      interfaceChanged(std::move(interfaceChanged)),
      settingsChanged(std::move(settingsChanged)),
      settings_(settings) {
  // With this as the context object, the connection ends when the controller is destroyed.
  connect(&PermissionNews::shared(), &PermissionNews::answered, this, [this] { refreshPermissions(); });
}

SettingsWindowController::~SettingsWindowController() {
  // The filter comes off before the window is deleted, so no event from its destruction reaches a
  // controller that is itself going away.
  setCounted(false);
  if (window_) {
    window_->removeEventFilter(this);
    delete window_;
  }
}

GlassButton* SettingsWindowController::tab(Pane pane) const {
  const auto found = tabs_.find(pane);
  return found == tabs_.end() ? nullptr : found->second;
}

// --- Presenting --------------------------------------------------------------------------

void SettingsWindowController::presentSettingsWindow(std::optional<Pane> pane) {
  setCounted(true);
  // A closed window lives on hidden until forgetClosedWindow runs. Opened again in that gap, it is
  // placed on the pointer's screen and its pane is built anew.
  if (window_ && !window_->isVisible()) {
    placeOnPointerScreen(false);
    showSettingsPane(pane.value_or(Pane::general));
    return;
  }
  if (window_) {
    // A window already on screen stays where it is, and its pane is rebuilt only when a different
    // one is asked for.
    if (pane && *pane != pane_) showSettingsPane(*pane);
    return;
  }
  // While the window is being replaced, pane_ still names the pane the old one showed, and must
  // not fall back to General.
  if (!beingMadeAnew_) pane_ = pane.value_or(Pane::general);
  makeSettingsWindow();
  if (corner_) {
    window_->move(*corner_);
    // A centring still owed to the window this one replaces is no longer wanted.
    centresWhenSized_ = false;
  } else {
    placeOnPointerScreen(true);
    // The centring above works with the size known so far. The flag asks keepOnScreen, already
    // queued by showSettingsPane, to centre once more when the layout has settled.
    centresWhenSized_ = true;
  }
  // The corner serves one window; a later one is centred again.
  corner_.reset();
}

void SettingsWindowController::openOnPane(std::optional<Pane> pane) {
  presentSettingsWindow(pane);
  comeForward();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void SettingsWindowController::makeSettingsWindow() {
  auto* window =
      new QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  window->setObjectName(QStringLiteral("vorell.settings.window"));
  // Closing only hides the window. The deleting is left to forgetClosedWindow, makeAnew and the
  // destructor, so window_ stays usable while the close is being handled.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->setWindowTitle(phrased(u"Vorell 設定", u"Vorell Settings"));

  auto* tabRow = new QWidget;
  tabRow->setObjectName(QStringLiteral("vorell.settings.tabs"));
  auto* tabLayout = new QHBoxLayout(tabRow);
  tabLayout->setSpacing(6);
  tabs_.clear();
  // The buttons can outlive the controller until their window is deleted, so each press checks
  // that it is still there.
  QPointer<SettingsWindowController> self(this);
  for (std::size_t index = 0; index < shownPanes.size(); ++index) {
    const Pane pane = shownPanes[index];
    auto* button = new GlassButton(tabTitle(pane), [self, index] {
      if (self) self->tabPressed(static_cast<int>(index));
    });
    button->setObjectName(QStringLiteral("vorell.settings.tab.") + QString::fromStdString(rawValue(pane)));
    tabs_[pane] = button;
    tabLayout->addWidget(button->glass());
  }
  // Dragging the row moves the window, as a title bar does.
  QWidget* tabBar = makeGlassBar(tabRow, true, 0, 0, 0, 0);
  // The look is given before the row is measured, so that the width below is taken from the tabs
  // as they will appear.
  giveTabsTheirLook();
  useHoverTipsIn(tabRow);
  // A row 540 wide would need 584 and gets the minimum of 600; one 580 wide gets 624. Longer
  // titles in another language can therefore widen the window.
  width_ = std::max(narrowestWidth, static_cast<int>(std::ceil(tabBar->sizeHint().width())) + tabRowRoom);

  auto* bodyView = new QWidget;
  bodyView->setObjectName(QStringLiteral("vorell.settings.body"));
  auto* body = new QVBoxLayout(bodyView);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(16);
  body->setAlignment(Qt::AlignTop);

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("vorell.settings.content"));
  auto* outer = new QVBoxLayout(content);
  outer->setSpacing(18);
  outer->setContentsMargins(sideInset, 6, sideInset, 22);
  outer->addWidget(tabBar, 0, Qt::AlignHCenter);
  outer->addWidget(bodyView);
  content->setFixedWidth(width_);

  installWindowChrome(window, content);
  window->installEventFilter(this);
  window_ = window;
  content_ = content;
  body_ = body;
  // The last view belonged to an earlier window. Left set, showSettingsPane would try to take it
  // out of the new body.
  paneView_ = nullptr;
  // The owner's menu bar has to be in place before the pane is shown, because fitToPane adds its
  // height to the window's.
  if (onWindowMade) onWindowMade(*window);
  showSettingsPane(pane_);
}

// Works out the place in placement coordinates and converts back. Only the top-left corner of the
// result is used, so the window keeps its size. Without a usable screen or a window nothing moves.
void SettingsWindowController::placeOnPointerScreen(bool centre) {
  const auto usable = screenUnderPointer();
  if (!usable || !window_) return;
  const PlacementScreens space = currentPlacementScreens();
  const QRectF frame = space.toPlacement(QRectF(window_->geometry()));
  const QRectF placed = space.fromPlacement(placeWindow(centre, frame, *usable));
  window_->setGeometry(QRect(placed.topLeft().toPoint(), window_->size()));
}

// --- Panes -------------------------------------------------------------------------------

void SettingsWindowController::giveTabsTheirLook() {
  for (const auto& [pane, button] : tabs_) {
    const bool selected = pane == pane_;
    // The chosen tab passes its colour as the optional argument and takes the foreground meant for
    // coloured ground; the others pass none there and use their colour as the foreground.
    button->configure(tabSymbol(pane), std::nullopt, tabTitle(pane),
                      selected ? std::optional<NamedColor>(tabColor(pane)) : std::nullopt,
                      selected ? onColorForeground() : tabColor(pane), false, false);
  }
}

std::vector<QWidget*> SettingsWindowController::buildPane(Pane pane) {
  switch (pane) {
    case Pane::shortcuts:
      return buildShortcutsPane(*this);
    case Pane::troubleshooting:
      return buildHelpPane(*this);
    case Pane::general:
      return buildGeneralPane(*this);
    case Pane::capture:
      return buildCapturePane(*this);
    case Pane::editor:
      return {buildEditorPane(*this)};
    case Pane::recording:
      return buildRecordingPane(*this);
  }
  return {};
}

void SettingsWindowController::showSettingsPane(Pane pane) {
  pane_ = pane;
  giveTabsTheirLook();
  if (!window_ || !body_) return;
  if (paneView_) {
    // Later: the control that asked for the new pane may be inside the old one.
    body_->removeWidget(paneView_);
    // Until the deferred deletion runs, the old view is still a child of the body, so it is hidden
    // to keep it from showing together with the new one.
    paneView_->hide();
    paneView_->deleteLater();
  }
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("vorell.settings.pane.") + QString::fromStdString(rawValue(pane)));
  auto* sections = new QVBoxLayout(view);
  sections->setContentsMargins(0, 0, 0, 0);
  sections->setSpacing(16);
  for (QWidget* section : buildPane(pane)) sections->addWidget(section);
  body_->addWidget(view);
  // A view added to a shown window stays hidden, and out of its layout, until shown.
  view->show();
  paneView_ = view;
  useHoverTipsIn(view);
  fitToPane();
  // Once the new layout is in place.
  QTimer::singleShot(0, this, [this] { keepOnScreen(); });
}

void SettingsWindowController::refreshPermissions() {
  if (!window_ || pane_ != Pane::general) return;
  // Activation comes often. Comparing the states first avoids rebuilding the pane, and losing the
  // focus inside it, when nothing has changed.
  if (livePermissionStates() != shownPermissions) showSettingsPane(Pane::general);
}

void SettingsWindowController::refreshTroubleshootingPane() {
  if (window_ && pane_ == Pane::troubleshooting) showSettingsPane(pane_);
}

void SettingsWindowController::fitToPane() {
  QLayout* layout = content_->layout();
  // Brings the layout up to date with the view just added, so the height below is not that of the
  // previous pane.
  layout->activate();
  // Wrapped text grows taller as the width shrinks, so the height is asked for at the window's
  // fixed width where the layout supports it.
  const int height =
      layout->hasHeightForWidth() ? layout->totalHeightForWidth(width_) : layout->totalSizeHint().height();
  int menuHeight = 0;
  // A menu bar inside the window takes room that the content's height does not include: content of
  // 480 and a bar of 24 need 504. A native bar lies outside the window and adds nothing.
  if (auto* menu = qobject_cast<QMenuBar*>(window_->menuWidget()); menu && !menu->isNativeMenuBar()) {
    menuHeight = menu->sizeHint().height();
  }
  // A resize keeps the window's top-left corner where it is.
  window_->setFixedSize(width_, height + menuHeight);
}

void SettingsWindowController::keepOnScreen() {
  // The flag is cleared first, so the owed centring happens once and later pane changes leave the
  // window where the user put it.
  if (centresWhenSized_ && window_) {
    centresWhenSized_ = false;
    placeOnPointerScreen(true);
  }
  if (!window_ || !window_->isVisible()) return;
  const QRect frame = window_->frameGeometry();
  const QScreen* screen = QGuiApplication::screenAt(frame.center());
  // No screen contains the centre when the window has been dragged mostly off the desktop; the
  // window's own screen is then used.
  if (screen == nullptr) screen = window_->screen();
  if (screen == nullptr) return;
  const PlacementScreens space = currentPlacementScreens();
  const QRectF placed = space.toPlacement(QRectF(frame));
  const QRectF kept = keepWindowOnScreen(placed, space.toPlacement(QRectF(screen->availableGeometry())));
  // The frame's corner is the right one to pass, since move() on a window positions its frame,
  // title bar included.
  if (kept != placed) window_->move(space.fromPlacement(kept).topLeft().toPoint());
}

// --- Controls ----------------------------------------------------------------------------

void SettingsWindowController::tabPressed(int tag) {
  // The sign is checked before the cast, which would turn -1 into a huge index. With six tabs, 0
  // to 5 are accepted.
  if (tag < 0 || tag >= static_cast<int>(shownPanes.size())) return;
  showSettingsPane(shownPanes[static_cast<std::size_t>(tag)]);
}

SettingSwitch* SettingsWindowController::makeSettingSwitch(bool (SettingsStore::*getter)() const,
                                                           void (SettingsStore::*setter)(bool)) {
  auto* control = new SettingSwitch(settings_, getter, setter);
  QPointer<SettingsWindowController> self(this);
  // The clicked signal comes from the user's action and not from setChecked, so setting the state
  // in code writes nothing. The state has already flipped when it arrives.
  connect(control, &SettingSwitch::clicked, control, [self, control] {
    if (self) self->switched(*control);
  });
  return control;
}

void SettingsWindowController::switched(SettingSwitch& sender) {
  // A switch made from a plain state has no setter; its maker handles the change.
  if (!sender.setter()) return;
  (settings_.*sender.setter())(sender.isChecked());
  if (settingsChanged) settingsChanged();
}

void SettingsWindowController::restoreShortcut(ShortcutAction action) {
  // The store is changed first, because the rebuilt pane reads the combinations from it.
  settings_.resetShortcut(action);
  if (applyHotkeys) applyHotkeys();
  showSettingsPane(Pane::shortcuts);
}

void SettingsWindowController::restoreAllShortcuts() {
  settings_.resetAllShortcuts();
  if (applyHotkeys) applyHotkeys();
  showSettingsPane(Pane::shortcuts);
}

// --- Closing and making anew -------------------------------------------------------------

void SettingsWindowController::setCounted(bool counted) {
  setWindowCounted(counted_, counted);
}

bool SettingsWindowController::eventFilter(QObject* watched, QEvent* event) {
  // Escape reaches the window only when nothing in it took the key: a shortcut being recorded
  // or an open list ends on it first.
  if (watched == window_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      // The close sends its own Close event through this filter, so Escape runs windowClosing just
      // as the title bar's button does.
      window_->close();
      return true;
    }
  }
  if (watched == window_ && event->type() == QEvent::Close) windowClosing();
  if (watched == window_ && event->type() == QEvent::WindowActivate) refreshPermissions();
  return QObject::eventFilter(watched, event);
}

void SettingsWindowController::windowClosing() {
  // Shortcuts taken off by a recording under way come back.
  if (applyHotkeys) applyHotkeys();
  setCounted(false);
  // After the close has finished, and unless the window was opened again meanwhile.
  QTimer::singleShot(0, this, [this] { forgetClosedWindow(); });
}

void SettingsWindowController::forgetClosedWindow() {
  // A window opened again before this runs is visible and is kept. One already replaced or dropped
  // leaves nothing to do.
  if (beingMadeAnew_ || !window_ || window_->isVisible()) return;
  window_->removeEventFilter(this);
  window_->deleteLater();
  // Cleared now, not when the deferred deletion happens, so that an opening in between makes a new
  // window. The tabs are plain pointers and must be forgotten along with it.
  window_ = nullptr;
  tabs_.clear();
}

void SettingsWindowController::makeAnew() {
  bool wasVisible = false;
  if (window_) {
    wasVisible = window_->isVisible();
    // Read before the window goes; presentSettingsWindow moves the next window there instead of
    // centring it.
    corner_ = window_->frameGeometry().topLeft();
    // Closed without the closing steps: the window is replaced, not closed by the user.
    window_->removeEventFilter(this);
    window_->close();
    window_->deleteLater();
    window_ = nullptr;
    tabs_.clear();
  }
  if (wasVisible) {
    beingMadeAnew_ = true;
    // The count is not dropped on this path: presenting sets it again, and the window is open to
    // the user throughout.
    presentSettingsWindow(std::nullopt);
    comeForward();
    window_->show();
    window_->raise();
    window_->activateWindow();
    beingMadeAnew_ = false;
    return;
  }
  setCounted(false);
}

}  // namespace Vorell
