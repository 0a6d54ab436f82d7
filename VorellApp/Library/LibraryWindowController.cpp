/*
 * Opens, fills and tears down the window of all captures. The grid and the count label live as
 * long as the controller, while the window around them is built on demand and released after each
 * close. A listing runs on a pool thread, returns to the application's thread under a number,
 * lands in all_, and is then narrowed to the chosen kind for the grid. An event filter on the
 * window drives the rest: activation lists again, moving and resizing keep the frame, and closing
 * starts a teardown that finishes on a later turn of the event loop.
 */
#include "VorellApp/Library/LibraryWindowController.h"

#include "VorellApp/Interface/FileManagerReveal.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Interface/WindowChrome.h"
#include "VorellApp/Library/CaptureGridView.h"
#include "VorellApp/OwnWindows/ActivationPolicy.h"
#include "VorellApp/OwnWindows/ComeForward.h"
#include "VorellApp/OwnWindows/SettingMirrors.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Library/Thumbnails.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Placement/PlacementScreens.h"
#include "VorellCore/Placement/WindowPlacement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <limits>

namespace Vorell {

namespace {

// The key the frame is kept under, as the editor keeps its own.
std::string frameKey() {
  // Shared by keptFrame() and keepFrame(), so what one writes the other finds.
  return std::string("NSWindow Frame ") + LibraryWindowController::frameName;
}

// The lister used when none is given. It builds a store of its own from the path because it runs
// on a pool thread, away from store_; the largest size_t as limit leaves the listing uncut.
CaptureStore::Result<std::vector<CaptureItem>> listFolder(const std::filesystem::path& folder) {
  return CaptureStore(folder).items(std::numeric_limits<std::size_t>::max());
}

}  // namespace

LibraryWindowController::LibraryWindowController(CaptureStore& store, Defaults& defaults, Lister lister)
    : store_(store),
      defaults_(defaults),
      lister_(lister ? std::move(lister) : Lister(&listFolder)),
      thumbnails_(&Thumbnails::shared()) {
  // Made without a parent and before there is a window: each window's layouts adopt the grid and
  // the count, and releaseWindow() takes them out again.
  grid_ = new CaptureGridView;
  grid_->setObjectName(QStringLiteral("vorell.library.grid"));
  // The grid scrolls over the window's still glass, which would otherwise be drawn in every frame.
  grid_->keepBackdrop();
  // Without a window there is nothing to fill, and show() lists anyway.
  grid_->onListingChanged = [this] {
    if (window_) reload();
  };
  count_ = new QLabel;
  count_->setObjectName(QStringLiteral("vorell.library.count"));
}

LibraryWindowController::~LibraryWindowController() {
  // The filter goes before releaseWindow(), whose close() would otherwise start the closing steps
  // on a controller that is going away. releaseWindow() also leaves both widgets without a parent,
  // so the deletes below are their only ones.
  setCounted(false);
  if (window_) {
    window_->removeEventFilter(this);
    releaseWindow();
  }
  delete grid_;
  delete count_;
}

void LibraryWindowController::setThumbnails(Thumbnails* thumbnails) {
  // Null goes back to the shared service, so thumbnails_ is never null and can be used unchecked.
  thumbnails_ = thumbnails ? thumbnails : &Thumbnails::shared();
  grid_->setThumbnails(thumbnails_);
}

QString LibraryWindowController::countText(std::size_t count) {
  const QString number = QString::number(count);
  return phrased(number + QStringLiteral(" 筆"), number + QStringLiteral(" items"));
}

// --- The window --------------------------------------------------------------------------

void LibraryWindowController::makeWindow() {
  auto* window = new QMainWindow;
  window->setObjectName(QStringLiteral("vorell.library.window"));
  // closed() still needs the window after its close; releaseWindow() is what deletes it.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->setWindowTitle(phrased(u"擷取資料庫", u"Library"));

  const InterfaceLanguage language = currentInterfaceLanguage();
  struct Row {
    std::optional<CaptureItem::Kind> kind;
    const char* symbol;
    const char16_t* chinese;
    const char16_t* english;
    const char* name;
    NamedColor color;
  };
  // The order matters: a row's index is the tag its button passes to filterPressed(), which looks
  // it up in filters_, filled in this same order. No kind means every capture.
  const Row rows[] = {
      {std::nullopt, "vorell.library", u"全部", u"All", "all", accentColor()},
      {CaptureItem::Kind::image, "vorell.picture", u"圖片", u"Images", "images", pictureKindColor()},
      {CaptureItem::Kind::video, "vorell.film", u"影片", u"Videos", "videos", videoKindColor()},
  };
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("vorell.library.bar"));
  auto* line = new QHBoxLayout(row);
  line->setSpacing(6);
  filters_.clear();
  // Callbacks hold a guarded pointer, so one that fires after the controller is gone does nothing.
  QPointer<LibraryWindowController> self(this);
  for (std::size_t tag = 0; tag < std::size(rows); ++tag) {
    const QString title = phrase(rows[tag].chinese, rows[tag].english, language);
    auto* button = new GlassButton(title, [self, tag] {
      if (self) self->filterPressed(static_cast<int>(tag));
    });
    button->setObjectName(QStringLiteral("vorell.library.filter.") + QLatin1String(rows[tag].name));
    filters_.push_back(Filter{rows[tag].kind, rows[tag].symbol, title, rows[tag].color, button});
    line->addWidget(button->glass());
  }
  line->addStretch(1);
  count_->setFont(interfaceFont(false, language, 12, FontWeight::medium));
  setTextColor(count_, secondaryTextColor());
  line->addWidget(count_);
  // Comes on top of the row's own spacing of 6, which makes the gap 12.
  line->addSpacing(12 - 6);
  auto* folder = new GlassButton(
      phrase(u"在檔案管理器開啟擷取資料夾", u"Open the captures folder in the file manager", language), [self] {
        if (self) self->openFolder();
      });
  folder->setObjectName(QStringLiteral("vorell.library.folder"));
  folder->configure("vorell.folder", std::nullopt, std::nullopt, std::nullopt, warningColor(), false, false);
  line->addWidget(folder->glass());
  QWidget* bar = makeGlassBar(row, true, 6, 14, 6, 14);
  useHoverTipsIn(row);

  grid_->onClick = [self](const CaptureItem& item, int clicks) {
    if (self) self->tileClicked(item, clicks);
  };
  grid_->onTrash = [self](const CaptureItem& item) {
    if (self && self->onTrash) self->onTrash(item);
  };
  auto* fill = new GlassFill(glassFillColor());
  fill->setCornerRadius(18);
  auto* fillLayout = new QVBoxLayout(fill);
  fillLayout->setContentsMargins(4, 4, 4, 4);
  fillLayout->addWidget(grid_);
  auto* piece = new GlassPiece(false, 18);
  piece->setInteractive(false);
  piece->setContentView(fill);
  auto* container = new QWidget;
  container->setObjectName(QStringLiteral("vorell.library.container"));
  auto* containerLayout = new QVBoxLayout(container);
  containerLayout->setContentsMargins(10, 10, 10, 10);
  containerLayout->addWidget(piece);

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("vorell.library.content"));
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  stack->addWidget(bar, 0);
  stack->addWidget(container, 1);

  installWindowChrome(window, content);
  window->setMinimumSize(minimumWidth, minimumHeight);
  window->resize(contentWidth, contentHeight);
  // Set before the calls below: applyKindFilter() fills the grid only when there is a window, and
  // placeOnPointerScreen() returns without one.
  window_ = window;
  // all_ outlives a closed window, so a reopened one starts with the former listing until the new
  // one arrives.
  applyKindFilter();
  const auto kept = keptFrame();
  if (kept) {
    // Each side is raised to its minimum on its own: a kept width that is too small grows while a
    // sufficient height stays.
    window->resize(kept->size().expandedTo(QSize(minimumWidth, minimumHeight)));
    window->move(kept->topLeft());
  }
  // A frame kept on a screen that is no longer attached would open the window out of sight.
  if (!kept || !middleIsOnAScreen(window->geometry())) placeOnPointerScreen(true);
  // Installed after the sizing and placing above, so those do not reach keepFrame() as the user's
  // own changes.
  window->installEventFilter(this);
  if (onWindowMade) onWindowMade(*window);
}

// Moves the window on the screen under the pointer, centred or as placeWindow() decides, and
// leaves its size alone. The rectangle goes into placement coordinates and back, since usable is
// given in those. Without a screen under the pointer the window stays where it is.
void LibraryWindowController::placeOnPointerScreen(bool centre) {
  const auto usable = screenUnderPointer();
  if (!usable || !window_) return;
  const PlacementScreens space = currentPlacementScreens();
  const QRect current = window_->isVisible() ? windowFrame(*window_) : window_->geometry();
  const QRectF placed = space.fromPlacement(placeWindow(centre, space.toPlacement(QRectF(current)), *usable));
  if (placed.topLeft().toPoint() != current.topLeft()) window_->move(placed.topLeft().toPoint());
}

// Reads "x y width height": "100 80 900 600" gives a corner at 100, 80 and a size of 900 by 600.
// Another number of parts, a part that is no integer, or an empty size such as "100 80 0 600"
// counts as nothing kept.
std::optional<QRect> LibraryWindowController::keptFrame() const {
  const auto stored = defaults_.stringForKey(frameKey());
  if (!stored) return std::nullopt;
  const QStringList parts = QString::fromStdString(*stored).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (parts.size() != 4) return std::nullopt;
  bool read[4] = {};
  const QRect frame(parts[0].toInt(&read[0]), parts[1].toInt(&read[1]), parts[2].toInt(&read[2]),
                    parts[3].toInt(&read[3]));
  if (!(read[0] && read[1] && read[2] && read[3]) || !frame.isValid()) return std::nullopt;
  return frame;
}

void LibraryWindowController::keepFrame() const {
  // Only a visible, finished window has a frame worth keeping; building_ holds off the moves and
  // resizes made while show() sets it up.
  if (!window_ || !window_->isVisible() || building_ || !keepsWindowFramesFlag.load()) return;
  // Stored as the frame's corner and the inside's size; moving to the corner places the frame.
  const QRect frame(windowFrame(*window_).topLeft(), window_->size());
  defaults_.setString(frameKey(), std::to_string(frame.x()) + " " + std::to_string(frame.y()) + " " +
                                      std::to_string(frame.width()) + " " + std::to_string(frame.height()));
}

void LibraryWindowController::releaseWindow() {
  // The grid and the count outlive the window.
  grid_->setParent(nullptr);
  count_->setParent(nullptr);
  // The buttons go with the window, so their pointers must not stay behind.
  filters_.clear();
  QMainWindow* window = window_;
  // Cleared before close(), so whatever runs during it already finds no window. Callers remove the
  // event filter first.
  window_ = nullptr;
  window->close();
  window->deleteLater();
}

// --- Showing and listing -----------------------------------------------------------------

void LibraryWindowController::show() {
  // A window can exist unseen between its close and closed(), which runs a turn later. Shown again
  // in that gap it is reused, and closed() then finds it visible and leaves it alone.
  if (window_ && !window_->isVisible()) placeOnPointerScreen(false);
  if (!window_) {
    building_ = true;
    makeWindow();
    // Left by rebuild(): it overrides the frame makeWindow() chose, and is used once.
    if (frame_) {
      window_->resize(frame_->size());
      window_->move(frame_->topLeft());
      frame_.reset();
    }
    building_ = false;
  }
  setCounted(true);
  // The budget for an open window; closed() sets it back to stripCacheBytes.
  thumbnails_->setCacheBudget(PictureCache::mostBytes);
  reload();
  comeForward();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void LibraryWindowController::reload() {
  // Numbered, with the folder listed: a slow listing of an earlier folder or an earlier
  // request never replaces a newer one.
  const std::uint64_t listing = ++listing_;
  const std::filesystem::path folder = store_.folder;
  // The open window follows what others add and remove there.
  if (window_) grid_->setListedFolder(folder);
  // Matched by the decrement in showListed(), which every finished listing reaches while the
  // controller lives.
  ++inFlight_;
  QPointer<LibraryWindowController> self(this);
  // The task takes copies of the folder and the lister, so it touches no member of the controller
  // from the pool thread.
  QThreadPool::globalInstance()->start([self, listing, folder, lister = lister_] {
    auto listed = lister(folder);
    std::vector<CaptureItem> items;
    // A listing that failed leaves items empty and is shown as an empty folder.
    if (auto* found = std::get_if<std::vector<CaptureItem>>(&listed)) items = std::move(*found);
    // Dropped when the controller went meanwhile.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, listing, folder, items = std::move(items)]() mutable {
          if (self) self->showListed(listing, folder, std::move(items));
        },
        Qt::QueuedConnection);
  });
}

void LibraryWindowController::showListed(std::uint64_t listing, const std::filesystem::path& folder,
                                         std::vector<CaptureItem> items) {
  // Counted before the check below, so a dropped listing is no longer in flight either. The
  // folders are compared in normal form: "/a/./b" and "/a/b" are the same.
  --inFlight_;
  // An earlier listing that comes back first is shown until the later one comes; one that comes
  // back after a later one, or lists a folder the store no longer uses, is dropped.
  if (listing <= shownListing_ || folder.lexically_normal() != store_.folder.lexically_normal()) return;
  shownListing_ = listing;
  all_ = std::move(items);
  applyKindFilter();
}

// Works from all_, so changing the kind needs no new listing. Also sets the count and the look of
// the filter buttons, even when the grid stays as it is.
void LibraryWindowController::applyKindFilter() {
  std::vector<CaptureItem> shown;
  for (const CaptureItem& item : all_) {
    if (!shownKind_ || item.kind == *shownKind_) shown.push_back(item);
  }
  // Taken now, because the list may be moved into the grid below.
  const std::size_t number = shown.size();
  // A closed window shows nothing. A listing that changed nothing leaves the tiles and the
  // pictures they are waiting for alone.
  if (window_ && shown != grid_->items()) {
    grid_->setItems(std::move(shown));
    grid_->reloadData();
  }
  count_->setText(countText(number));
  for (const Filter& filter : filters_) {
    // Two empty optionals are equal, so the button for all captures is selected when no kind is
    // chosen.
    const bool selected = filter.kind == shownKind_;
    filter.button->configure(filter.symbol, std::nullopt, filter.title,
                             selected ? std::optional<NamedColor>(filter.color) : std::nullopt,
                             selected ? onColorForeground() : filter.color, false, false);
  }
}

// --- Actions -----------------------------------------------------------------------------

void LibraryWindowController::filterPressed(int tag) {
  // filters_ is empty while there is no window, so a late press ends here.
  if (tag < 0 || tag >= static_cast<int>(filters_.size())) return;
  // Closing does not reset the choice; the next window opens with it.
  shownKind_ = filters_[static_cast<std::size_t>(tag)].kind;
  applyKindFilter();
}

// The store is asked to create its folder first; that result is ignored, and opening is tried
// either way.
void LibraryWindowController::openFolder() {
  (void)store_.createFolder();
  openFolderInFileManager(QUrl::fromLocalFile(QString::fromStdString(store_.folder.string())), window_);
}

void LibraryWindowController::tileClicked(const CaptureItem& item, int clickCount) {
  // A tile reports a double click as 1 and then 2: the first press only marks the capture, the
  // second also opens it.
  grid_->setMarkedURL(item.url);
  if (clickCount == 2 && onOpen) onOpen(item);
}

// --- Closing and rebuilding --------------------------------------------------------------

bool LibraryWindowController::eventFilter(QObject* watched, QEvent* event) {
  // Only watches: each event still goes on to the window through the base class.
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::Close:
        windowClosing();
        break;
      case QEvent::WindowActivate:
        // Catches up with what changed while another window was in front.
        reload();
        break;
      case QEvent::Move:
      case QEvent::Resize:
        keepFrame();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void LibraryWindowController::windowClosing() {
  // Kept now, while the window is still visible; by the time closed() runs, keepFrame() would
  // refuse.
  keepFrame();
  // After the close has finished.
  QTimer::singleShot(0, this, [this] { closed(); });
}

void LibraryWindowController::closed() {
  // Shown again since the close, or already released by rebuild().
  if (!window_ || window_->isVisible()) return;
  window_->removeEventFilter(this);
  // Stops following the folder and empties the grid, which outlives the window and would otherwise
  // keep its tiles.
  grid_->setListedFolder(std::nullopt);
  grid_->setItems({});
  grid_->reloadData();
  releaseWindow();
  thumbnails_->forgetAll();
  thumbnails_->setCacheBudget(Thumbnails::stripCacheBytes);
  setCounted(false);
}

void LibraryWindowController::rebuild() {
  if (!window_) return;
  // Read before releaseWindow() clears window_. A window that was not visible is not remade here;
  // frame_ then waits for the next show().
  const bool wasVisible = window_->isVisible();
  frame_ = QRect(windowFrame(*window_).topLeft(), window_->size());
  keepFrame();
  // Replaced, not closed by the user: none of the closing steps.
  window_->removeEventFilter(this);
  releaseWindow();
  // The tiles were made in the former language and look: the next listing makes them anew even
  // when it lists the same captures.
  grid_->setItems({});
  grid_->reloadData();
  setCounted(false);
  if (wasVisible) show();
}

void LibraryWindowController::setCounted(bool counted) {
  setWindowCounted(counted_, counted);
}

}  // namespace Vorell
