/*
 * Runs the welcome window through its acts: the opening film, the pages, and the ending in which
 * the icon leaves the window. The first show builds the window and starts the clock; later calls
 * only exchange the page. Each tick reaches frameDue, which turns the time since the act began
 * into a frame and applies it to the film, the hero, the words and the end mark. When motion is
 * reduced there is no clock, and one frame is drawn by hand. Every way of closing passes through
 * tearDown, which empties the shared pointers so that show can begin anew.
 */
#include "VorellApp/Welcome/WelcomeWindowController.h"

#include "VorellApp/Interface/FileManagerReveal.h"
#include "VorellApp/Interface/FloatingWindow.h"
#include "VorellApp/Interface/GlassShadow.h"
#include "VorellApp/Interface/PinToEdges.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Interface/SoftBackdrop.h"
#include "VorellApp/Interface/WindowChrome.h"
#include "VorellApp/OwnWindows/ActivationPolicy.h"
#include "VorellApp/OwnWindows/ComeForward.h"
#include "VorellApp/Permissions/Permission.h"
#include "VorellApp/Welcome/WelcomeEndMark.h"
#include "VorellApp/Welcome/WelcomeFilmView.h"
#include "VorellApp/Welcome/WelcomeFlight.h"
#include "VorellApp/Welcome/WelcomeHero.h"
#include "VorellApp/Welcome/WelcomePages.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Placement/PlacementScreens.h"
#include "VorellCore/Placement/WindowPlacement.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Welcome/Easing.h"
#include "VorellCore/Welcome/WelcomeEnding.h"
#include "VorellCore/Welcome/WelcomeFilm.h"
#include "VorellCore/Welcome/WelcomeScene.h"
#include "VorellPlatform/Appearance/DesktopAppearanceWatcher.h"
#include "VorellPlatform/Sound/CaptureSound.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace Vorell {

namespace {

constexpr int windowWidth = 760;
constexpr int windowHeight = 600;
constexpr double leanHalfLife = 0.16;

// A view's alpha as a layer would have it; at 1 the view draws itself directly again.
void setAlpha(QWidget* view, double alpha) {
  // The views come from guarded pointers, which turn null when their widget is deleted.
  if (view == nullptr) return;
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
  if (alpha >= 1) {
    // Taking the effect off also deletes it, so it must not be touched after this.
    if (effect) view->setGraphicsEffect(nullptr);
    return;
  }
  if (!effect) {
    effect = new QGraphicsOpacityEffect(view);
    view->setGraphicsEffect(effect);
  }
  // Values below zero count as fully transparent.
  effect->setOpacity(std::max(0.0, alpha));
}

QString windowTitle() {
  return phrased(u"歡迎使用 Vorell", u"Welcome to Vorell");
}

}  // namespace

WelcomeWindowController::WelcomeWindowController(SettingsStore& settings, Options options)
    : settings_(settings), options_(std::move(options)) {
  // A given option wins over the desktop's setting. The setting is read once, here, and not again
  // at each show.
  still_ = options_.reducesMotion.value_or(VorellPlatform::readReducesMotion());
  if (!options_.playSound) options_.playSound = [] { VorellPlatform::playCaptureSound(); };
  capturesFolder = [this] { return settings_.capturesFolderInUse(); };
  // Once the application is quitting, a closing window counts as closed by the application and not
  // by the user, and onClosed is no longer called.
  if (auto* application = QCoreApplication::instance()) {
    connect(application, &QCoreApplication::aboutToQuit, this, [this] { vorellEnds_ = true; });
  }
}

WelcomeWindowController::~WelcomeWindowController() {
  // Going away with the application: nobody is left to tell.
  onClosed = nullptr;
  if (window_) tearDown();
}

QWidget* WelcomeWindowController::window() const {
  return window_;
}

QWidget* WelcomeWindowController::content() const {
  return content_;
}

WelcomeFilmView* WelcomeWindowController::film() const {
  return film_;
}

WelcomeHero* WelcomeWindowController::hero() const {
  return hero_;
}

WelcomeEndMark* WelcomeWindowController::endMark() const {
  return endMark_;
}

SoftBackdrop* WelcomeWindowController::backdrop() const {
  return backdrop_;
}

std::vector<QWidget*> WelcomeWindowController::words() const {
  std::vector<QWidget*> views;
  // Views deleted since the last layout are still listed, as null pointers, and are left out.
  for (const auto& view : words_) {
    if (view) views.push_back(view);
  }
  return views;
}

// --- Showing -----------------------------------------------------------------------------

void WelcomeWindowController::show(Welcome::Page page) {
  page_ = page;
  // Stored as soon as the page is asked for, so the progress is kept even if the application ends
  // while the page is open.
  settings_.setWelcomeReached(Welcome::rawValue(page));
  if (page == Welcome::Page::permissions) settings_.setAskedForAccessibility(true);
  if (window_) {
    layOutPage();
  } else {
    // The film plays only for a new window that starts on the hello page. With reduced motion, or
    // when coming back to a later page, the pages are there at once.
    act_ = page == Welcome::Page::hello && !still_ ? Act::opening : Act::playing;
    buildWindow();
    if (const auto usable = screenUnderPointer()) {
      // placeWindow works in placement space, so the window's geometry is converted on the way in
      // and the result on the way out.
      const PlacementScreens space = currentPlacementScreens();
      const QRectF frame = space.toPlacement(QRectF(window_->geometry()));
      const QRectF placed = space.fromPlacement(placeWindow(true, frame, *usable));
      window_->move(placed.topLeft().toPoint());
    }
    // Remembered so that tearDown can take back the count made here.
    counted_ = true;
    countedWindowOpened();
    startClock();
    // These connections last as long as the controller, while windows come and go. Without the
    // flag each new window would add another pair, and one event would lay the page out several
    // times.
    if (!watchesActivation_) {
      watchesActivation_ = true;
      // After a visit to the system settings the permission states are read again.
      connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && page_ == Welcome::Page::permissions && window_ && window_->isVisible()) {
          layOutPage();
        }
      });
      connect(&PermissionNews::shared(), &PermissionNews::answered, this, [this] {
        if (page_ == Welcome::Page::permissions && window_ && window_->isVisible()) layOutPage();
      });
    }
  }
  comeForward();
  window_->show();
  window_->raise();
  window_->activateWindow();
  // Needed again after the window has been shown: the update in startClock found it hidden and
  // paused the clock. A change of page needs it too, as only the hello page moves while playing.
  updateClock();
}

void WelcomeWindowController::buildWindow() {
  auto* window =
      new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  window->setObjectName(QStringLiteral("vorell.welcome.window"));
  // Only a window made see-through can let the desktop show where its colours fade.
  window->setAttribute(Qt::WA_TranslucentBackground, true);
  // tearDown deletes the window; closing it must not do so as well.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->setWindowTitle(windowTitle());
  window->setFixedSize(windowWidth, windowHeight);

  auto* host = new QWidget;
  host->setObjectName(QStringLiteral("welcome.content"));
  auto* hostLayout = new QVBoxLayout(host);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  installWindowChrome(window, host);
  // Both must be set before layOutPage, which returns at once without the content and searches the
  // window for shadows.
  window_ = window;
  content_ = host;
  layOutPage();
  // Looked up after the chrome is installed and the page laid out; it may be null, and its users
  // check for that.
  backdrop_ = window->findChild<SoftBackdrop*>();

  auto* film = new WelcomeFilmView;
  film->setObjectName(QStringLiteral("welcome.film"));
  QPointer<WelcomeWindowController> self(this);
  film->onClick = [self] {
    if (self) self->skipFilm();
  };
  pinToEdges(film, window, 0);
  film->setVisible(act_ == Act::opening);
  // The page was added first, so the film has to be raised to cover it.
  film->raise();
  film_ = film;
  // A new window is opaque, but the field may still hold the 0 an earlier ending left. Without
  // this reset setWindowAlpha(0) would see no change and the film would start on an opaque window.
  windowAlpha_ = 1;
  if (act_ == Act::opening) setWindowAlpha(0);

  window->installEventFilter(this);
  // Asking for the id makes the native window now. Before that windowHandle() is null and there
  // would be nothing to watch for expose events.
  window->winId();
  if (QWindow* handle = window->windowHandle()) handle->installEventFilter(this);
  if (onWindowMade) onWindowMade(*window);
}

void WelcomeWindowController::layOutPage() {
  if (!content_) return;
  QPointer<WelcomeWindowController> self(this);
  // Wraps a method so that a button pressed after the controller has gone does nothing.
  const auto weakly = [self](void (WelcomeWindowController::*operation)()) {
    return [self, operation] {
      if (self) (self.data()->*operation)();
    };
  };
  WelcomePages::Actions actions;
  actions.next = weakly(&WelcomeWindowController::next);
  actions.back = weakly(&WelcomeWindowController::back);
  actions.tryCapture = weakly(&WelcomeWindowController::tryCapture);
  actions.languageChosen = [self] {
    if (self && self->onLanguageChosen) self->onLanguageChosen();
  };
  actions.showFolder = [self] {
    if (!self) return;
    openFolderInFileManager(QUrl::fromLocalFile(QString::fromStdString(self->capturesFolder().string())),
                            self->window_);
  };

  // The hero outlives the page it stands on; everything else is made anew.
  if (hero_) hero_->setParent(nullptr);
  // The button or menu that asked for the change may be inside the old page and still be handling
  // its event, so the page is deleted later. Hiding it keeps both pages from showing until then.
  if (pageView_) {
    pageView_->hide();
    pageView_->deleteLater();
  }

  QWidget* page = nullptr;
  switch (page_) {
    case Welcome::Page::hello:
      page = WelcomePages::helloPage(hero_, settings_, actions);
      break;
    case Welcome::Page::permissions:
      page = WelcomePages::permissionsPage();
      break;
    case Welcome::Page::ready:
      page = WelcomePages::readyPage(settings_, capturesFolder ? capturesFolder() : settings_.capturesFolderInUse(),
                                     pageIcon_, actions);
      break;
  }
  QWidget* row = WelcomePages::bottomRow(page_, actions);

  words_.clear();
  // The page's views fade one by one and not as a whole, because the hero stands among them and
  // must not fade with the words. Spacers have no widget and are passed over.
  if (QLayout* layout = page->layout()) {
    for (int index = 0; index < layout->count(); ++index) {
      QWidget* view = layout->itemAt(index)->widget();
      if (view && view != hero_.data()) words_.emplace_back(view);
    }
  }
  words_.emplace_back(row);

  auto* stack = new QWidget;
  stack->setObjectName(QStringLiteral("welcome.stack"));
  auto* layout = new QVBoxLayout(stack);
  // The side margins leave 760 - 2 * 44 = 672 points for the page, enough for the widest label at
  // 620.
  layout->setContentsMargins(44, 30, 44, 22);
  layout->setSpacing(12);
  // The page takes all the free height, which keeps the bottom row at the window's lower edge on
  // each page.
  layout->addWidget(page, 1);
  layout->addWidget(row, 0);
  content_->layout()->addWidget(stack);
  stack->show();
  pageView_ = stack;
  // The words keep the alpha of the moment until the next tick.
  applyWordsAlpha();
}

void WelcomeWindowController::applyWordsAlpha() {
  for (const auto& view : words_) setAlpha(view, wordsAlpha_);
  if (!window_) return;
  // A glass piece casts its shadow from an ancestor with room for it; a shadow outside the
  // words fades with them.
  for (auto* shadow : window_->findChildren<GlassShadow*>()) {
    bool inWords = false;
    for (QWidget* up = shadow->parentWidget(); up != nullptr && !inWords; up = up->parentWidget()) {
      inWords = std::any_of(words_.begin(), words_.end(), [up](const QPointer<QWidget>& view) { return view == up; });
    }
    // A shadow inside the words already fades with its ancestor. A second effect would multiply:
    // at 0.5 it would show at 0.5 * 0.5 = 0.25.
    if (!inWords) setAlpha(shadow, wordsAlpha_);
  }
}

// --- The clock ---------------------------------------------------------------------------

void WelcomeWindowController::startClock() {
  if (!window_ || !content_) return;
  const double now = options_.now ? options_.now() : steadySeconds();
  // Two starting points: the scene's time runs on from started_ for as long as the window lives,
  // while actStarted_ is moved when the film is skipped or released and when the ending begins.
  started_ = now;
  actStarted_ = now;
  // Zero stands for no tick so far, so the first frame counts no elapsed time and the lean does
  // not move.
  lastTick_ = 0;
  // The first frame is drawn before the window shows.
  frameDue(now);
  // Without a clock nothing ticks after that one frame, and finish closes the window without an
  // ending.
  if (still_) return;
  if (act_ == Act::opening) installKeyMonitor();
  QPointer<WelcomeWindowController> self(this);
  clock_ = std::make_unique<FrameClock>(
      [self](double time) {
        if (self) self->frameDue(time);
      },
      options_.now, !options_.now);
  updateClock();
}

bool WelcomeWindowController::windowIsExposed() const {
  // A window can count as visible while it is minimised or fully covered; only the native window
  // knows whether it is exposed.
  if (!window_ || !window_->isVisible()) return false;
  const QWindow* handle = window_->windowHandle();
  return handle != nullptr && handle->isExposed();
}

void WelcomeWindowController::updateClock() {
  if (!clock_) return;
  // A held time keeps the clock running even when the window does not show. Otherwise it runs only
  // for an exposed window with something moving in it.
  bool paused = !held_;
  if (window_ && !held_) {
    const bool moving = act_ != Act::playing || page_ == Welcome::Page::hello;
    paused = !(windowIsExposed() && moving);
  }
  // Only the hero's lean moves while playing; the film and the ending run at the full rate.
  clock_->setRate(act_ == Act::playing ? FrameClock::Rate::calm : FrameClock::Rate::full);
  clock_->setPaused(paused);
}

void WelcomeWindowController::frameDue(double now) {
  // Read before it is overwritten: the difference between the two ticks drives the lean below.
  const double previous = lastTick_;
  lastTick_ = now;
  const double time = held_.value_or(now - actStarted_);
  WelcomeScene::Act sceneAct = WelcomeScene::Act::playing();
  std::optional<WelcomeEnding::Frame> ending;
  switch (act_) {
    case Act::opening:
      // Leaves the scene's act at playing, so the same tick already draws the finished page.
      if (time >= WelcomeFilm::duration) {
        act_ = Act::playing;
        coverWithFilm(false);
        if (film_) film_->hide();
        setWindowAlpha(1);
        removeKeyMonitor();
        updateClock();
        break;
      } else {
        const WelcomeFilm::Frame frame = WelcomeFilm::frame(time);
        for (double click : WelcomeFilm::clickTimes()) {
          // A click sounds in the tick that passes it: after heardTo_ its moment must be later, up
          // to and including the present time. One at exactly this time sounds now and is not
          // repeated by the next tick.
          if (heardTo_ < click && click <= time) {
            // One sound a tick, however many moments a slow tick passed.
            if (options_.playSound) options_.playSound();
            break;
          }
        }
        heardTo_ = time;
        // Until the page comes in, a whole shot covers the window: nothing under it is drawn.
        coverWithFilm(frame.page <= 0);
        if (film_) film_->showFrame(frame);
        setWindowAlpha(frame.window);
        sceneAct = WelcomeScene::Act::opening(frame.page);
      }
      break;
    case Act::playing:
      break;
    case Act::closing:
      // Returns instead of going on, because endClosing has taken the window and the clock down
      // and nothing is left to draw.
      if (time >= WelcomeEnding::length) {
        endClosing();
        return;
      }
      // Starts from the place and size of the page's icon, which finish measured.
      ending = WelcomeEnding::frame(time, markStart_, markSide_);
      break;
  }

  const WelcomeScene::Lean target = hero_ && hero_->pointerLean() ? *hero_->pointerLean() : WelcomeScene::restingLean;
  const double elapsed = previous == 0 ? 0 : now - previous;
  lean_ = {Easing::approach(lean_.first, target.yaw, elapsed, leanHalfLife),
           Easing::approach(lean_.second, target.pitch, elapsed, leanHalfLife)};
  const WelcomeScene::Frame scene = WelcomeScene::frame(sceneAct, still_, now - started_, lean_.first, lean_.second);
  if (hero_) hero_->apply(scene);

  const double words = ending ? ending->words : scene.words;
  // Applying the alpha walks through all shadows in the window, so it is done only when the value
  // changes.
  if (words != wordsAlpha_) {
    wordsAlpha_ = words;
    applyWordsAlpha();
  }
  if (ending) {
    if (ending->colours < 1) makeBare();
    if (backdrop_) backdrop_->setOpacity(ending->colours);
    if (endMark_) endMark_->place(ending->mark.x, ending->mark.y, ending->mark.side, ending->mark.opacity);
  }
}

// Freezes the act's time at the given moment, or lets it run on from there when given none.
// Released at 50 after being held at 3, the act's start becomes 50 - 3 = 47, so the time is 3
// again and does not jump. The start is worked out before held_ is overwritten, as it needs the
// old value.
void WelcomeWindowController::holdFilm(std::optional<double> seconds) {
  const double now = options_.now ? options_.now() : steadySeconds();
  if (held_ && !seconds) actStarted_ = now - *held_;
  held_ = seconds;
  updateClock();
  frameDue(now);
}

void WelcomeWindowController::coverWithFilm(bool covered) {
  // isVisibleTo answers for the page inside the window even while the window itself is hidden, as
  // it is for the first frame. The comparison is true only when the state has to change: shown but
  // to be covered, or hidden but to be uncovered.
  if (pageView_ && pageView_->isVisibleTo(window_) == covered) pageView_->setVisible(!covered);
  if (backdrop_ && backdrop_->isVisibleTo(window_) == covered) backdrop_->setVisible(!covered);
}

void WelcomeWindowController::setWindowAlpha(double alpha) {
  if (!window_ || alpha == windowAlpha_) return;
  windowAlpha_ = alpha;
  window_->setWindowOpacity(alpha);
}

// --- Skipping the film -------------------------------------------------------------------

void WelcomeWindowController::installKeyMonitor() {
  if (keysWatched_) return;
  keysWatched_ = true;
  // Watches the whole application, so a key skips the film whichever widget has the focus.
  qApp->installEventFilter(this);
}

void WelcomeWindowController::removeKeyMonitor() {
  if (!keysWatched_) return;
  keysWatched_ = false;
  qApp->removeEventFilter(this);
}

void WelcomeWindowController::skipFilm() {
  if (act_ != Act::opening || held_) return;
  const double now = options_.now ? options_.now() : steadySeconds();
  // Skips by moving the start of the act back, so that the next tick finds itself at the skip
  // time. A film already past that point is left alone, since it would otherwise jump backwards.
  if (now - actStarted_ < WelcomeFilm::skipTime) {
    actStarted_ = now - WelcomeFilm::skipTime;
    // Counts the clicks jumped over as heard; otherwise the next tick would sound one of them.
    heardTo_ = WelcomeFilm::skipTime;
  }
}

namespace {

// Return or Enter alone, pressed anew: a held key does not run through every page.
bool isForwardKey(const QKeyEvent& key) {
  // Enter on the number pad carries the keypad modifier, which is therefore taken out of the
  // comparison; Return with Shift or Control does not count.
  return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && !key.isAutoRepeat() &&
         (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

bool WelcomeWindowController::eventFilter(QObject* watched, QEvent* event) {
  if (keysWatched_ && act_ == Act::opening && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto* widget = qobject_cast<QWidget*>(watched);
    const QWidget* eventWindow = widget ? widget->window() : nullptr;
    // A key press reaches the native window before the widget. That object is no widget, so
    // eventWindow is null and the press is let through until it arrives at the window itself.
    // Combinations with Control pass on untouched.
    if ((eventWindow == window_.data() || (eventWindow == nullptr && !window_)) &&
        !key->modifiers().testFlag(Qt::ControlModifier)) {
      skipFilm();
      return true;
    }
  }
  if (window_ && watched == window_.data()) {
    // closeQuietly sets the flag because it stores the progress and tears down by itself. Without
    // the flag this would write the page reached over the finished state.
    if (event->type() == QEvent::Close && !closingQuietly_) {
      windowClosing();
    } else if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
      updateClock();
    } else if (event->type() == QEvent::KeyPress && act_ == Act::playing &&
               isForwardKey(*static_cast<QKeyEvent*>(event))) {
      // The page's buttons take no keyboard focus, so Return is the keyboard's way on.
      next();
      return true;
    }
  } else if (window_ && watched == window_->windowHandle() && event->type() == QEvent::Expose) {
    // After the expose has been handled, when the window knows whether it shows.
    QPointer<WelcomeWindowController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
          if (self) self->updateClock();
        },
        Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

// --- Pages -------------------------------------------------------------------------------

void WelcomeWindowController::next() {
  switch (page_) {
    case Welcome::Page::hello:
      show(Welcome::Page::permissions);
      return;
    case Welcome::Page::permissions:
      show(Welcome::Page::ready);
      return;
    case Welcome::Page::ready:
      finish();
      return;
  }
}

void WelcomeWindowController::back() {
  switch (page_) {
    case Welcome::Page::hello:
      return;
    case Welcome::Page::permissions:
      show(Welcome::Page::hello);
      return;
    case Welcome::Page::ready:
      show(Welcome::Page::permissions);
      return;
  }
}

void WelcomeWindowController::tryCapture() {
  if (onTryCapture) onTryCapture();
}

void WelcomeWindowController::applyInterfaceLanguage() {
  if (!window_) return;
  // The title belongs to the window and not to the page, so laying the page out again does not
  // renew it.
  window_->setWindowTitle(windowTitle());
  layOutPage();
}

// --- Ending ------------------------------------------------------------------------------

void WelcomeWindowController::finish() {
  if (still_ || !clock_) {
    // Stored before closing, because tearDown calls onClosed and whoever listens may read the
    // progress.
    settings_.setWelcomeReached(Welcome::finished);
    if (window_) closeQuietly();
    return;
  }
  // A second press while the ending runs must not start it again.
  if (act_ == Act::closing) return;
  coverWithFilm(false);
  if (film_) film_->hide();
  if (window_ && content_) {
    auto* mark = new WelcomeEndMark;
    pinToEdges(mark, window_, 0);
    mark->show();
    mark->raise();
    // The page's places are read, and the mark placed, with everything where it stands now.
    if (QLayout* layout = window_->layout()) layout->activate();
    // Only an icon showing in this window gives the mark its starting place; on another page the
    // earlier start and size stay.
    if (pageIcon_ && pageIcon_->window() == window_.data() && pageIcon_->isVisible()) {
      // Measured from the window's top-left corner, then turned round below: in the 760 by 600
      // window a centre at (380, 120) becomes (380 - 380, 300 - 120) = (0, 180).
      const QRectF icon(QPointF(pageIcon_->mapTo(window_.data(), QPoint(0, 0))), QSizeF(pageIcon_->size()));
      // The mark is placed from the window's centre with y upwards.
      markStart_ = QPointF(icon.center().x() - window_->width() / 2.0, window_->height() / 2.0 - icon.center().y());
      markSide_ = icon.width();
      // Taken out of the words so that the next change of their alpha does not bring the icon back
      // beside the mark. It is made transparent and not hidden, so the page keeps its layout.
      std::erase_if(words_, [this](const QPointer<QWidget>& view) { return view == pageIcon_; });
      setAlpha(pageIcon_, 0);
    }
    endMark_ = mark;
    endMark_->place(markStart_.x(), markStart_.y(), markSide_, 1);
  }
  act_ = Act::closing;
  // A held time would take the place of the ending's own and keep it from moving.
  held_.reset();
  actStarted_ = options_.now ? options_.now() : steadySeconds();
  removeKeyMonitor();
  // Has to follow the change of act: the clock rests on the ready page and runs again only because
  // the act is now closing.
  updateClock();
}

void WelcomeWindowController::makeBare() {
  if (bare_) return;
  bare_ = true;
  // The window is see-through from the start; the window manager's frame cannot be hidden while
  // the window shows, so only the colours and the words go.
  if (window_) window_->setProperty("bare", true);
}

void WelcomeWindowController::endClosing() {
  // The landing and the mark's place on screen are read first, while the window still stands.
  const std::optional<WelcomeLanding> place = landing ? landing() : std::nullopt;
  const std::optional<QRectF> start = endMark_ ? endMark_->screenRect() : std::nullopt;
  if (start) {
    auto flight = std::make_unique<WelcomeFlight>(place, *start);
    // Taken before the move, which leaves the unique pointer empty; setCurrent is handed the
    // ownership.
    WelcomeFlight* started = flight.get();
    WelcomeFlight::setCurrent(std::move(flight));
    started->start();
  } else if (place && place->arrive) {
    // With no mark to fly from, the arrival still runs, so what waits for the landing takes place.
    place->arrive();
  }
  // Only after the flight has been started, which takes over from the mark in this window.
  setWindowAlpha(0);
  settings_.setWelcomeReached(Welcome::finished);
  if (window_) closeQuietly();
}

void WelcomeWindowController::closeQuietly() {
  closingQuietly_ = true;
  if (window_) window_->close();
  closingQuietly_ = false;
  tearDown();
}

void WelcomeWindowController::windowClosing() {
  // The page alone does not decide what is stored: it also matters whether the user closed the
  // window or the application is ending.
  settings_.setWelcomeReached(Welcome::reachedOnClose(page_, vorellEnds_));
  tearDown();
}

void WelcomeWindowController::tearDown() {
  // First, so that no tick runs while the pointers below are being emptied.
  clock_.reset();
  removeKeyMonitor();
  // A hero on a page is deleted with the window. One without a parent belongs to nobody and has to
  // be deleted here.
  if (hero_ && hero_->parent() == nullptr) delete hero_.data();
  hero_ = nullptr;
  film_ = nullptr;
  endMark_ = nullptr;
  bare_ = false;
  held_.reset();
  words_.clear();
  wordsAlpha_ = 1;
  // The window is kept in a local pointer and the member emptied first, so whatever runs from here
  // on finds no window.
  QPointer<QWidget> window = window_;
  window_ = nullptr;
  content_ = nullptr;
  pageView_ = nullptr;
  backdrop_ = nullptr;
  if (window) {
    // Removed before hiding, so that the hide does not come back through eventFilter.
    window->removeEventFilter(this);
    if (QWindow* handle = window->windowHandle()) handle->removeEventFilter(this);
    window->hide();
    // Later: the button that ended the welcome is inside it.
    window->deleteLater();
  }
  setWindowCounted(counted_, false);
  // Comes last, when all state is reset, so the listener may call show again and get a new window.
  if (!vorellEnds_ && onClosed) onClosed();
}

}  // namespace Vorell
