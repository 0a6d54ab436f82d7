#pragma once

#include "VorellCore/Library/Thumbnails.h"
#include "VorellCore/Sidecars/CaptureItem.h"

#include <QDateTime>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;

namespace Vorell {

class LengthTag;
class TileFrame;

// How long a video capture is, for its length tag; the tile asks once per configuration. Tiles
// read the files themselves (`ProbedVideoLengths`) unless given another source; `none()` knows
// no length.
class VideoLengths {
public:
  virtual ~VideoLengths() = default;
  // Calls `found` on the main thread with the length in seconds, or none.
  virtual void loadLength(const std::filesystem::path& video, std::function<void(std::optional<double>)> found);
  static VideoLengths& none();
};

// One tile of the capture grid: a rounded well with the capture's thumbnail (and for a
// video a play badge, its length and a scissors badge while it has kept cuts), and under
// it the kind symbol and the capture's date. A click on the well is reported with its
// count; the context menu offers showing the file and moving it to the Trash. Answers for
// a capture or request the tile no longer shows are dropped.
class CaptureTile : public QWidget {
  Q_OBJECT

public:
  static constexpr double thumbnailSize = 260;

  explicit CaptureTile(QWidget* parent = nullptr);
  ~CaptureTile() override;

  // How the tile asks for a picture; the shared service unless a test gives another.
  void setThumbnails(Thumbnails* thumbnails) { thumbnails_ = thumbnails; }
  void setVideoLengths(VideoLengths* lengths) { lengths_ = lengths; }

  void configure(const CaptureItem& item, bool marked, std::function<void()> trash,
                 std::function<void(int clickCount)> click);
  void requestThumbnail();
  void cancelThumbnail();
  void showEdited();
  // The context menu; none without a capture. The caller owns it.
  QMenu* tileMenu();
  void prepareForReuse();
  void setMarked(bool marked);

  const std::optional<CaptureItem>& item() const { return item_; }
  bool isMarked() const { return isMarked_; }
  bool hasRequest() const { return thumbnailRequest_ != nullptr; }
  bool showsEdited() const { return showsEdited_; }
  const QImage& picture() const;
  QString captionText() const;
  std::optional<QString> lengthText() const;
  QWidget* well() const;

  // "%d:%02d" of whole minutes and seconds, rounded to the nearest second.
  static QString videoLengthText(double seconds);
  // The date in the interface language: "Today" or "Yesterday" and the time for the last
  // two days, else the short date and time.
  static QString relativeDateText(const CaptureItem::Date& date, const QDateTime& now = QDateTime::currentDateTime());

private:
  void applyDelivery(std::uint64_t token, const std::filesystem::path& url, std::optional<QImage> picture);
  void showVideoLength(const std::filesystem::path& url, std::optional<double> seconds);
  // The play badge in the well's centre and the length tag in its lower right corner, whatever
  // size the grid gives the tile after it is configured.
  void placeBadges();

  std::optional<CaptureItem> item_;
  TileFrame* frameView_;
  QLabel* caption_;
  QLabel* kind_;
  QLabel* play_;
  LengthTag* length_;
  QLabel* edited_;
  bool showsEdited_ = false;
  Thumbnails* thumbnails_ = nullptr;
  VideoLengths* lengths_ = nullptr;
  std::uint64_t pictureRequest_ = 0;
  std::shared_ptr<Thumbnails::Request> thumbnailRequest_;
  bool isMarked_ = false;
  std::function<void()> onTrash_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Vorell
