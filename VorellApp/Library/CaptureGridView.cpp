/*
 * Lays out captures as a grid in which only the rows in view have tiles. Scrolling, resizing,
 * reloading and `scrollTo` all end in `layoutTiles`, which works out the wanted indexes, keeps
 * tiles that still fit and gives the others new captures. `visible_` holds the tiles in use by
 * index and `spare_` the hidden ones. Changes to files arrive by two ways, posted changes and the
 * folder watch, and both refresh tiles through `refreshTile`. After `setItems` the owner must call
 * `reloadData`, which also renews the watched folders.
 */
#include "VorellApp/Library/CaptureGridView.h"

#include "VorellApp/Interface/StillBackdrop.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Library/CaptureTile.h"
#include "VorellCore/Interface/HistoryLayout.h"
#include "VorellCore/Library/RecentCaptures.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "VorellPlatform/Desktop/FolderWatch.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace Vorell {

namespace {

// Both paths with their links resolved, then standardised.
std::string resolvedPath(const std::filesystem::path& url) {
  std::error_code error;
  // `weakly_canonical` also takes a path whose last parts do not exist, so a capture that is gone
  // can still be compared. On an error the path is used unresolved.
  const auto resolved = std::filesystem::weakly_canonical(url, error);
  return RecentCaptures::standardisedPath(error ? url : resolved);
}

}  // namespace

CaptureGridView::CaptureGridView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("vorell.captureGrid"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The wheel scrolls; no bar takes width from the tiles, as overlay scroll bars take none.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(24);
  connect(&CaptureChanges::shared(), &CaptureChanges::captureChanged, this, &CaptureGridView::captureChanged);
  folderWatch_ = std::make_unique<VorellPlatform::FolderWatch>(
      [this](const std::filesystem::path& folder, const std::set<std::string>& names) {
        folderChanged(folder, names);
      });
}

// Defined here because the header only declares `StillBackdrop` and `FolderWatch`, and a
// `unique_ptr` needs the complete type to delete it.
CaptureGridView::~CaptureGridView() = default;

double CaptureGridView::contentWidth() const {
  // The viewport fills the contents rectangle (no scroll bar takes room), also before the
  // first layout has sized it.
  return contentsRect().width() - 2 * insetSides;
}

// The clamp makes the 64-bit maximum, by default the largest value there is, fit an int.
// `layoutTiles` and `scrollTo` divide by the result, so it must not be zero.
int CaptureGridView::currentLayout() const {
  return HistoryLayout::columns(static_cast<int>(std::clamp<std::int64_t>(maximumColumns_, 1, 1'000'000)),
                                contentWidth());
}

// The height is 0.64 of the width, rounded, plus 22: a width of 200 gives 128 + 22 = 150. The
// width itself is cut to whole points, so a row never grows wider than computed.
QSize CaptureGridView::tileSize() const {
  const int columns = currentLayout();
  const double width = HistoryLayout::tileWidthFor(columns, contentWidth()).tileWidth;
  return QSize(static_cast<int>(width), static_cast<int>(std::round(width * 0.64)) + 22);
}

void CaptureGridView::setMaximumColumns(std::int64_t columns) {
  maximumColumns_ = std::max<std::int64_t>(1, columns);
}

bool CaptureGridView::isMarked(const CaptureItem& item) const {
  return markedURL_ && RecentCaptures::standardisedPath(*markedURL_) == RecentCaptures::standardisedPath(item.url);
}

void CaptureGridView::setMarkedURL(const std::optional<std::filesystem::path>& url) {
  const auto previous = markedURL_;
  markedURL_ = url;
  // Compares the paths as given, while `isMarked` compares them standardised. Tiles not in view
  // need nothing here, as `configure` gives them their mark when they come in.
  if (previous == url) return;
  for (const auto& [index, tile] : visible_) {
    tile->setMarked(tile->item() && isMarked(*tile->item()));
  }
}

// Tiles are children of the viewport, which deletes them; `visible_` and `spare_` only point to
// them. The picture and length sources are handed over at creation, so they must be set before the
// first layout to reach all tiles.
CaptureTile* CaptureGridView::makeTile() {
  if (!spare_.empty()) {
    CaptureTile* tile = spare_.back();
    spare_.pop_back();
    return tile;
  }
  auto* tile = new CaptureTile(viewport());
  tile->setThumbnails(thumbnails_);
  tile->setVideoLengths(lengths_);
  return tile;
}

void CaptureGridView::setListedFolder(std::optional<std::filesystem::path> folder) {
  listedFolder_ = std::move(folder);
  watchFolders();
}

void CaptureGridView::watchFolders() {
  std::set<std::filesystem::path> folders;
  for (const auto& item : items_) folders.insert(item.url.parent_path());
  if (listedFolder_) folders.insert(*listedFolder_);
  folderWatch_->watch(folders);
}

// Empties every tile in view, even one whose capture is unchanged, so the layout that follows
// configures and requests all of them anew. A plain `layoutTiles` would keep those that match.
void CaptureGridView::reloadData() {
  watchFolders();
  for (auto& [index, tile] : visible_) {
    tile->prepareForReuse();
    tile->hide();
    spare_.push_back(tile);
  }
  visible_.clear();
  layoutTiles();
}

void CaptureGridView::layoutTiles() {
  const int columns = currentLayout();
  const QSize tile = tileSize();
  // Rounds up so that a part-filled last row counts: 7 captures in 3 columns give (7 + 2) / 3 = 3
  // rows.
  const std::size_t rows = (items_.size() + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns);
  const double rowPitch = tile.height() + spacing;
  // The last row has no spacing below it, so one is taken off. Three rows of 150-point tiles give
  // 4 + 3 * 160 - 10 + 10 = 484.
  const double contentHeight = rows == 0 ? 0 : insetTop + static_cast<double>(rows) * rowPitch - spacing + insetBottom;
  QScrollBar* bar = verticalScrollBar();
  const int visibleHeight = contentsRect().height();
  bar->setPageStep(visibleHeight);
  // A shorter range can move the bar's value, which calls `scrollContentsBy` and so this method
  // again. That is harmless here because `visible_` is not yet being changed and `top` is read
  // only afterwards.
  bar->setRange(0, std::max(0, static_cast<int>(std::ceil(contentHeight)) - visibleHeight));
  const int top = bar->value();

  std::map<std::size_t, CaptureTile*> wanted;
  if (rows > 0) {
    // With a pitch of 160, a view 300 high scrolled to 184 starts in row floor(180 / 160) = 1 and
    // ends in floor(480 / 160) = 3, which the loop limits to the last row, 2. The outer `max`
    // keeps a negative value, from a view still within the top inset, out of the unsigned cast.
    const auto firstRow = static_cast<std::size_t>(std::max(0.0, std::floor((top - insetTop) / rowPitch)));
    const auto lastRow =
        static_cast<std::size_t>(std::max(0.0, std::floor((top + visibleHeight - insetTop) / rowPitch)));
    for (std::size_t row = firstRow; row <= std::min(lastRow, rows - 1); ++row) {
      for (int column = 0; column < columns; ++column) {
        const std::size_t index = row * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column);
        if (index < items_.size()) wanted[index] = nullptr;
      }
    }
  }
  // Tiles that leave the view cancel their pictures and take the captures that come in, shown
  // as they are: hiding and showing a tile asks the X server where the pointer is.
  std::vector<CaptureTile*> leaving;
  for (auto it = visible_.begin(); it != visible_.end();) {
    // The first test also guards the last: `wanted` holds only indexes below `items_.size()`, so
    // `items_` is not read past its end when the list has shrunk.
    if (!wanted.count(it->first) || !it->second->item() || !(*it->second->item() == items_[it->first])) {
      it->second->prepareForReuse();
      leaving.push_back(it->second);
      it = visible_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [index, slot] : wanted) {
    CaptureTile* shown = nullptr;
    if (auto found = visible_.find(index); found != visible_.end()) {
      shown = found->second;
    } else if (!leaving.empty()) {
      shown = leaving.back();
      leaving.pop_back();
    } else {
      shown = makeTile();
    }
    // An empty item marks a tile that was just taken over or made. This relies on
    // `prepareForReuse` clearing the item; a tile that kept it would be neither configured nor
    // entered in `visible_`.
    if (!shown->item()) {
      const CaptureItem item = items_[index];
      // The closures hold a copy of the item, as `items_` may be replaced before a click, and a
      // guarded pointer to the grid, which may be gone by then.
      QPointer<CaptureGridView> grid(this);
      shown->resize(tile);
      shown->configure(
          item, isMarked(item),
          [grid, item] {
            if (grid && grid->onTrash) grid->onTrash(item);
          },
          [grid, item](int clicks) {
            if (grid && grid->onClick) grid->onClick(item, clicks);
          });
      visible_[index] = shown;
    }
    const auto row = static_cast<double>(index / static_cast<std::size_t>(columns));
    const auto column = static_cast<double>(index % static_cast<std::size_t>(columns));
    shown->setGeometry(static_cast<int>(insetSides + column * (tile.width() + spacing)),
                       static_cast<int>(insetTop + row * rowPitch) - top, tile.width(), tile.height());
    shown->show();
    // Layout runs at each scroll step, so a tile that already has a request must not ask again.
    if (!shown->hasRequest()) shown->requestThumbnail();
  }
  for (CaptureTile* idle : leaving) {
    idle->hide();
    spare_.push_back(idle);
  }
}

void CaptureGridView::keepBackdrop() {
  if (!backdrop_) backdrop_ = std::make_unique<StillBackdrop>(viewport());
  viewport()->update();
}

void CaptureGridView::paintEvent(QPaintEvent* event) {
  if (!backdrop_) return;
  QPainter painter(viewport());
  backdrop_->paint(painter, event->region());
}

bool CaptureGridView::viewportEvent(QEvent* event) {
  if (backdrop_) {
    const QEvent::Type type = event->type();
    if (type == appearanceChangeEvent() || type == QEvent::PaletteChange || type == QEvent::StyleChange ||
        type == QEvent::ThemeChange) {
      backdrop_->forget();
    }
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void CaptureGridView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A change of height alone leaves the tile size as it was; `layoutTiles` then only adds or drops
  // rows.
  if (width() != laidOutWidth_) {
    laidOutWidth_ = width();
    // A new width gives new tile sizes: every tile is placed anew.
    for (auto& [index, tile] : visible_) tile->resize(tileSize());
  }
  layoutTiles();
}

void CaptureGridView::scrollContentsBy(int, int) {
  layoutTiles();
}

void CaptureGridView::scrollTo(const std::filesystem::path& url) {
  const std::string wanted = RecentCaptures::standardisedPath(url);
  const auto found = std::find_if(items_.begin(), items_.end(), [&](const CaptureItem& item) {
    return RecentCaptures::standardisedPath(item.url) == wanted;
  });
  if (found == items_.end()) return;
  const auto index = static_cast<std::size_t>(found - items_.begin());
  const auto row = static_cast<double>(index / static_cast<std::size_t>(currentLayout()));
  const double rowPitch = tileSize().height() + spacing;
  const int tileTop = static_cast<int>(insetTop + row * rowPitch);
  const int tileBottom = tileTop + tileSize().height();
  QScrollBar* bar = verticalScrollBar();
  // Into view at whichever edge is nearer.
  if (tileTop < bar->value()) {
    // Moving the bar already lays the tiles out through `scrollContentsBy`; the call at the end
    // covers the case where it does not move. With a pitch of 160, a tile in row 2 spans 324 to
    // 474, so a view 300 high at 0 moves to 174.
    bar->setValue(tileTop);
  } else if (tileBottom > bar->value() + contentsRect().height()) {
    bar->setValue(tileBottom - contentsRect().height());
  }
  layoutTiles();
}

bool CaptureGridView::shownThumbnail(const std::filesystem::path& url) const {
  const std::string wanted = RecentCaptures::standardisedPath(url);
  return std::any_of(visible_.begin(), visible_.end(), [&](const auto& entry) {
    const CaptureTile* tile = entry.second;
    return !tile->picture().isNull() && tile->item() && RecentCaptures::standardisedPath(tile->item()->url) == wanted;
  });
}

void CaptureGridView::captureChanged(const CaptureChange& change) {
  // The poster wrote its files before it posted: the watch has them queued, and a tile it
  // refreshes for them now is not asked twice.
  std::set<CaptureTile*> refreshed;
  // Lets `folderChanged` note the tiles it refreshes during `readNow`. It points to a local set,
  // so it must be null again before this method returns.
  refreshedByWatch_ = &refreshed;
  folderWatch_->readNow();
  refreshedByWatch_ = nullptr;
  for (auto& [index, tile] : visible_) {
    if (!tile->item() || refreshed.count(tile) != 0) continue;
    const auto& url = tile->item()->url;
    bool matches = false;
    // A posted identity finds the file even under another path than the posted one. Without it
    // both files are looked up now, and if either cannot be identified the resolved paths decide.
    if (change.identity) {
      const auto identity = FileIdentity::of(url);
      matches = identity && *identity == *change.identity;
    } else {
      const auto changed = FileIdentity::of(change.url);
      const auto here = FileIdentity::of(url);
      matches = changed && here ? *changed == *here : resolvedPath(change.url) == resolvedPath(url);
    }
    if (!matches) continue;
    refreshTile(*tile);
  }
}

void CaptureGridView::refreshTile(CaptureTile& tile) {
  if (tile.item() && tile.item()->kind == CaptureItem::Kind::video) tile.showEdited();
  tile.requestThumbnail();
}

// Any failure counts as missing. Two missing stamps compare equal, so a removal reported twice
// refreshes once.
std::optional<CaptureGridView::Stamp> CaptureGridView::stampOf(const std::filesystem::path& path) {
  std::error_code error;
  Stamp stamp;
  stamp.size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  stamp.written = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  stamp.identity = FileIdentity::of(path);
  return stamp;
}

bool CaptureGridView::listsOtherThanIsThere(const std::filesystem::path& folder,
                                            const std::set<std::string>& names) const {
  for (const auto& name : names) {
    // Hidden names are never listed: files being written, and others' files.
    if (name.empty() || name.front() == '.' || !CaptureStore::kindOf(folder / name)) continue;
    const auto path = folder / name;
    const bool listed =
        std::any_of(items_.begin(), items_.end(), [&](const CaptureItem& item) { return item.url == path; });
    std::error_code error;
    // True when the list and the disk disagree, in either direction: listed but gone, or there but
    // not listed.
    if (listed != std::filesystem::is_regular_file(path, error)) return true;
  }
  return false;
}

void CaptureGridView::folderChanged(const std::filesystem::path& folder, const std::set<std::string>& names) {
  // Comes before the tiles are gathered, because the owner may reload the grid in this call and so
  // give tiles to other captures.
  if (onListingChanged && listsOtherThanIsThere(folder, names)) onListingChanged();
  std::set<CaptureTile*> changed;
  for (const auto& name : names) {
    std::vector<CaptureTile*> tiles;
    for (auto& [index, tile] : visible_) {
      if (!tile->item() || tile->item()->url.parent_path() != folder) continue;
      // The capture itself, or a file named after it: its sidecars.
      const auto& url = tile->item()->url;
      // The dot keeps similar names apart: for "shot.png" the prefix "shot." takes "shot.json" but
      // not "shot2.json".
      const std::string stem = url.stem().string() + ".";
      if (name == url.filename().string() || name.compare(0, stem.size(), stem) == 0) tiles.push_back(tile);
    }
    if (tiles.empty()) continue;
    // A file written again as it was (or told of twice) changes nothing on show.
    const auto path = folder / name;
    auto stamp = stampOf(path);
    const auto seen = stamps_.find(path);
    // A file without a recorded stamp always passes, so its first report refreshes the tile.
    // Stamps are kept only for files that belong to a tile in view.
    if (seen != stamps_.end() && seen->second == stamp) continue;
    stamps_[path] = std::move(stamp);
    changed.insert(tiles.begin(), tiles.end());
  }
  // Tiles are gathered in a set first, so a capture and its sidecar written together refresh the
  // tile once.
  for (CaptureTile* tile : changed) {
    refreshTile(*tile);
    if (refreshedByWatch_) refreshedByWatch_->insert(tile);
  }
}

}  // namespace Vorell
