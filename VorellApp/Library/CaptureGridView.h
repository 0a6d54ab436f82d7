#pragma once

#include "VorellApp/Library/CaptureChanges.h"
#include "VorellCore/Files/FileIdentity.h"
#include "VorellCore/Sidecars/CaptureItem.h"

#include <QAbstractScrollArea>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace VorellPlatform {
class FolderWatch;
}

namespace Vorell {

class CaptureTile;
class StillBackdrop;
class Thumbnails;
class VideoLengths;

// A scrolling grid of equal capture tiles. The owner hands it the captures, says which one
// to mark and hears clicks and requests to move a capture to the Trash; the grid changes
// no list itself. Only tiles in view exist: a tile that leaves the view cancels its
// thumbnail and is reused for the next one that comes in.
class CaptureGridView : public QAbstractScrollArea {
  Q_OBJECT

public:
  static constexpr double spacing = 10;
  static constexpr double insetTop = 4;
  static constexpr double insetSides = 10;
  static constexpr double insetBottom = 10;

  explicit CaptureGridView(QWidget* parent = nullptr);
  ~CaptureGridView() override;

  // Stores the list; the owner then reloads.
  void setItems(std::vector<CaptureItem> items) { items_ = std::move(items); }
  const std::vector<CaptureItem>& items() const { return items_; }
  void reloadData();

  void setMarkedURL(const std::optional<std::filesystem::path>& url);
  const std::optional<std::filesystem::path>& markedURL() const { return markedURL_; }
  // Values below 1 count as 1; read at the next layout.
  void setMaximumColumns(std::int64_t columns);
  // For a grid over glass that holds still, as the library's: what lies under the grid is kept
  // once per size and look, and a scrolled frame repaints the grid alone.
  void keepBackdrop();
  bool keepsBackdrop() const { return backdrop_ != nullptr; }

  std::function<void(const CaptureItem& item, int clickCount)> onClick;
  std::function<void(const CaptureItem& item)> onTrash;
  // Told when a capture appeared in or went from a watched folder, by this program or another:
  // what is listed no longer is what is there.
  std::function<void()> onListingChanged;
  // The folder captures are listed from, watched also while it lists none.
  void setListedFolder(std::optional<std::filesystem::path> folder);

  // Where tiles get pictures and video lengths; the shared ones unless set.
  void setThumbnails(Thumbnails* thumbnails) { thumbnails_ = thumbnails; }
  void setVideoLengths(VideoLengths* lengths) { lengths_ = lengths; }

  // Scrolls the capture's tile into view at the nearer edge; nothing for a capture not listed.
  void scrollTo(const std::filesystem::path& url);
  // Columns for the current width.
  int currentLayout() const;
  // Whether a tile in view of that capture already shows a picture.
  bool shownThumbnail(const std::filesystem::path& url) const;
  // The tile size for the current width, in points.
  QSize tileSize() const;
  // The tiles in view by index.
  const std::map<std::size_t, CaptureTile*>& visibleTiles() const { return visible_; }

  // Tiles of the changed file refresh: a video's edited badge, and a fresh thumbnail.
  void captureChanged(const CaptureChange& change);
  // Entries of a folder that were written, made or removed, by this program or another (a
  // cuts file edited by hand): tiles whose capture or sidecar changed its stamp refresh, and a
  // capture made or removed tells `onListingChanged`.
  void folderChanged(const std::filesystem::path& folder, const std::set<std::string>& names);

protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;

private:
  double contentWidth() const;
  bool isMarked(const CaptureItem& item) const;
  void layoutTiles();
  CaptureTile* makeTile();
  void refreshTile(CaptureTile& tile);
  // Watches the listed folder and those of the captures listed.
  void watchFolders();
  // Whether a capture of these names is listed and gone, or there and not listed.
  bool listsOtherThanIsThere(const std::filesystem::path& folder, const std::set<std::string>& names) const;

  // A file as it stands: its identity, size and last write; none while it is missing.
  struct Stamp {
    std::optional<FileIdentity> identity;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    bool operator==(const Stamp&) const = default;
  };
  static std::optional<Stamp> stampOf(const std::filesystem::path& path);

  std::vector<CaptureItem> items_;
  std::optional<std::filesystem::path> listedFolder_;
  std::optional<std::filesystem::path> markedURL_;
  std::int64_t maximumColumns_ = std::numeric_limits<std::int64_t>::max();
  Thumbnails* thumbnails_ = nullptr;
  VideoLengths* lengths_ = nullptr;
  std::map<std::size_t, CaptureTile*> visible_;
  std::vector<CaptureTile*> spare_;
  std::unique_ptr<StillBackdrop> backdrop_;
  double laidOutWidth_ = 0;
  // The captures' folders, watched while they have a capture listed; the stamps last seen of
  // the files they told of.
  std::unique_ptr<VorellPlatform::FolderWatch> folderWatch_;
  std::map<std::filesystem::path, std::optional<Stamp>> stamps_;
  // While a posted change reads what the watch has queued: the tiles that refreshed for it.
  std::set<CaptureTile*>* refreshedByWatch_ = nullptr;
};

}  // namespace Vorell
