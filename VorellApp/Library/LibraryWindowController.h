#pragma once

#include "VorellCore/Interface/NamedColor.h"
#include "VorellCore/Sidecars/CaptureItem.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace Vorell {

class CaptureGridView;
class Defaults;
class GlassButton;
class Thumbnails;

// The library window: every capture of the captures folder in one grid, with filters for
// pictures and videos, the number shown and a button to the folder. The window exists only
// while it is open; the controller, its grid, its filter choice and its last listing live on.
// Opening a capture and moving one to the Trash are the owner's. Main thread only.
class LibraryWindowController : public QObject {
  Q_OBJECT

public:
  // Lists a folder on a worker; the store's listing unless a test gives another.
  using Lister = std::function<CaptureStore::Result<std::vector<CaptureItem>>(const std::filesystem::path& folder)>;

  // The settings-store name the window's frame is kept under.
  static constexpr const char* frameName = "VorellLibraryWindow";
  static constexpr int contentWidth = 860;
  static constexpr int contentHeight = 600;
  static constexpr int minimumWidth = 420;
  static constexpr int minimumHeight = 320;

  struct Filter {
    std::optional<CaptureItem::Kind> kind;
    std::string symbol;
    QString title;
    NamedColor color;
    GlassButton* button = nullptr;
  };

  // Makes no window. The store's folder is read on the main thread at every listing.
  LibraryWindowController(CaptureStore& store, Defaults& defaults, Lister lister = {});
  ~LibraryWindowController() override;

  // Opens the window or brings it forward, and lists the captures again.
  void show();
  // Lists the captures again on a worker; a listing older than the one shown, or of a folder the
  // store no longer uses, is dropped.
  void reload();
  // A new window in the current language and look, at the same frame and filter.
  void rebuild();

  std::function<void(const CaptureItem&)> onOpen;
  std::function<void(const CaptureItem&)> onTrash;
  // Set by the owner: gives each new window its menu bar.
  std::function<void(QMainWindow&)> onWindowMade;

  // Where the grid's tiles get their pictures, emptied when the window closes; the shared
  // service unless set.
  void setThumbnails(Thumbnails* thumbnails);

  // The actions of the bar's buttons.
  void filterPressed(int tag);
  void openFolder();

  // What the window shows, for checks.
  QMainWindow* window() const { return window_; }
  CaptureGridView& grid() const { return *grid_; }
  const std::vector<CaptureItem>& all() const { return all_; }
  std::optional<CaptureItem::Kind> shownKind() const { return shownKind_; }
  const std::vector<Filter>& filters() const { return filters_; }
  QLabel* count() const { return count_; }
  bool isCounted() const { return counted_; }
  // Listings started and not yet back.
  int listingsInFlight() const { return inFlight_; }

  // "N items" in the interface language.
  static QString countText(std::size_t count);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void makeWindow();
  void placeOnPointerScreen(bool centre);
  void applyKindFilter();
  void showListed(std::uint64_t listing, const std::filesystem::path& folder, std::vector<CaptureItem> items);
  void tileClicked(const CaptureItem& item, int clickCount);
  void windowClosing();
  void closed();
  void setCounted(bool counted);
  void keepFrame() const;
  std::optional<QRect> keptFrame() const;
  // Takes the grid out of the window before the window goes.
  void releaseWindow();

  CaptureStore& store_;
  Defaults& defaults_;
  Lister lister_;
  Thumbnails* thumbnails_;
  QPointer<QMainWindow> window_;
  // Qt's frame corner and the inside's size.
  std::optional<QRect> frame_;
  // Owned here; lent to each window.
  CaptureGridView* grid_ = nullptr;
  std::vector<CaptureItem> all_;
  std::optional<CaptureItem::Kind> shownKind_;
  std::vector<Filter> filters_;
  QLabel* count_ = nullptr;
  bool counted_ = false;
  bool building_ = false;
  // The number of the last listing started, and of the one shown.
  std::uint64_t listing_ = 0;
  std::uint64_t shownListing_ = 0;
  int inFlight_ = 0;
};

}  // namespace Vorell
