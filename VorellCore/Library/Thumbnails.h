#pragma once

#include "VorellCore/Document/HeldThumbnail.h"
#include "VorellCore/Library/PictureCache.h"
#include "VorellCore/Library/ThumbnailDiskCache.h"
#include "VorellCore/Sidecars/CaptureItem.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace Vorell {

// Makes the small pictures of captures that the capture tiles show, always as the capture's
// files are now, edits included: every picture is tied to a fingerprint of the media file's
// identity and times and of every sidecar's bytes, taken before and after it is made, and is
// delivered only when nothing changed in between. Finished pictures are kept in a cache of
// decoded bitmaps whose key holds the fingerprint; a capture that could not be made into a
// picture is remembered by its fingerprint and not decoded again until its files change.
//
// Pictures render on a pool of workers (four, or one per core for the shared service), videos
// at most two at a time; workers yield to the main thread. A cancelled request's work leaves
// the queue at once, and a renderer may stop early (`renderStillWanted`). A delivery comes exactly once, on the main
// thread, never inside the call that asked. The main thread never waits for a worker; a worker that asks the main
// thread is answered with nothing at quit.
class Thumbnails {
public:
  using Deliver = std::function<void(std::optional<QImage>)>;
  // Makes a picture of the capture whose longest side is size × scale pixels, its device
  // pixel ratio the scale; runs on a worker.
  using Renderer = std::function<std::optional<QImage>(const std::filesystem::path& media, double size, double scale)>;
  // The same from the media file's picture as a place holding it decoded it; runs on a worker.
  using HeldRenderer = std::function<std::optional<QImage>(const QImage& picture, const std::filesystem::path& media,
                                                           double size, double scale)>;
  // What the places that hold a capture open offer for it; main thread only.
  using HeldOffer = std::function<std::optional<HeldThumbnail>(const std::filesystem::path& media)>;

  static constexpr double largestPixelSide = 4096;
  static constexpr int pictureWorkers = 4;
  static constexpr std::size_t mostQueuedPictures = 600;
  static constexpr int videoSlots = 2;
  static constexpr std::size_t mostWaitingVideos = 600;
  // Fingerprints of captures that gave no picture, remembered; beyond this the memory starts again.
  static constexpr std::size_t mostRememberedFailures = 4096;

  // The handle of one request, kept by the tile that asked, for cancelling.
  class Request {
  public:
    std::uint64_t id() const { return id_; }
    bool isCancelled() const;
    bool isDelivered() const;
    // Unless already cancelled or delivered: marks it cancelled and hands out what
    // cancelling must do, for the caller to run once it holds no lock.
    std::function<void()> takeCancellation();
    // Takes the cancellation and runs it.
    void cancel();

  private:
    friend class Thumbnails;
    explicit Request(std::uint64_t id) : id_(id) {}
    // Marks it delivered; false when it was already.
    bool markDelivered();
    // Installs what cancelling does; false, and nothing installed, when already cancelled.
    bool install(std::function<void()> cancellation);

    std::uint64_t id_;
    mutable std::mutex lock_;
    bool cancelled_ = false;
    bool delivered_ = false;
    std::function<void()> cancellation_;
  };

  struct FileState {
    std::string media;
    std::string directory;
    std::vector<std::optional<std::string>> sidecars;
    friend bool operator==(const FileState&, const FileState&) = default;
  };
  struct State {
    std::string fingerprint;
    bool readable = false;
    FileState files;
    friend bool operator==(const State&, const State&) = default;
  };

  // The one service of the application: the picture renderer, the open captures' offers,
  // and no video renderer (videos get no thumbnail until one is set).
  static Thumbnails& shared();

  Thumbnails(Renderer renderImage, Renderer renderVideo);
  ~Thumbnails();
  Thumbnails(const Thumbnails&) = delete;
  Thumbnails& operator=(const Thumbnails&) = delete;

  // How many pictures render at once: `pictureWorkers` unless set, the shared service one per
  // core where there are more. The first screen of the library waits on as many pictures as it
  // shows tiles.
  static int suitedPictureWorkers();
  void setPictureWorkers(int count);

  // The places that hold captures open; none offered while unset.
  void setHeldOffer(HeldOffer offer);
  void setVideoRenderer(Renderer renderer);
  // Set before the first request; without them every picture is made from its file, each time.
  void setHeldRenderer(HeldRenderer renderer);
  void setDiskCache(std::optional<ThumbnailDiskCache> cache);
  // Runs on a worker once its question to the main thread is posted and before it waits for the
  // answer; lets a test act while a worker waits. Set before the first request.
  void setQuestionPostedHookForTesting(std::function<void()> hook);

  // Main thread only.
  std::shared_ptr<Request> requestThumbnail(const CaptureItem& item, double size, double scale, Deliver deliver);
  // Every request in flight delivers nothing and the cache empties. Main thread.
  void forgetAll();
  // The bytes of pictures the cache may hold: all of its 64 MiB while the library window shows
  // thousands, a few tiles' worth for the editor's strip, so that memory does not grow with
  // every capture taken. The oldest go at once.
  void setCacheBudget(std::int64_t bytes);
  static constexpr std::int64_t stripCacheBytes = std::int64_t{4} << 20;
  // At quit: questions workers wait on are answered with nothing and no new work starts.
  void shutDown();

  // Whether the request a renderer works for on this thread is still wanted: false once it is
  // cancelled or forgotten, so a renderer may stop early. True outside the service's workers.
  static bool renderStillWanted();

  // For tests and benchmarks: picture operations queued or running, and cache figures.
  std::size_t queuedPictures() const;
  std::size_t cachedCount() const;
  std::int64_t cachedBytes() const;

  // "device:inode:mode:size:mtime-s:mtime-ns:ctime-s:ctime-ns", following links; none when
  // it cannot be examined or, with `regularOnly`, is no regular file.
  static std::optional<std::string> statDescription(const std::filesystem::path& path, bool regularOnly);
  static std::optional<FileState> fileState(const CaptureItem& item);
  // The SHA-256 over the media file's description and every sidecar's path, description and
  // bytes, with whether the edits can be read now; none when anything moved meanwhile.
  static std::optional<State> fileFingerprint(const CaptureItem& item);
  // The picture is the same whichever place holds the capture, so the key does not name one.
  static std::string cacheKey(const State& state, const CaptureItem& item, double size, double scale);
  // The shortest text that reads back as the number, with a fraction: 260.0, 2.0, 1.5.
  static std::string numberText(double value);

private:
  struct Job;
  struct Question;

  // Takes waiting picture jobs, oldest first, until none is left.
  void runPictures();
  void withdrawPicture(std::uint64_t id);
  void pictureJob(const std::shared_ptr<Job>& job);
  void videoJob(const std::shared_ptr<Job>& job);
  struct Confirmed {
    State state;
    std::optional<HeldThumbnail::Snapshot> snapshot;
  };
  std::optional<Confirmed> confirmRequest(const Job& job);
  void renderAndFinish(const std::shared_ptr<Job>& job, const Confirmed& confirmed, const Renderer& renderer);
  // Makes the picture for the request: from the disk cache, else from the held picture or the file.
  std::optional<QImage> renderPicture(const Job& job, const Confirmed& confirmed, const Renderer& renderer,
                                      std::function<void()>& keepOnDisk);
  void finishRender(const std::shared_ptr<Job>& job, std::optional<QImage> picture, const Confirmed& confirmed,
                    bool fresh, const std::string& key, const std::function<void()>& keepOnDisk = {});
  bool isStale(const Job& job) const;
  bool heldStillMatches(const Job& job, const std::optional<HeldThumbnail::Snapshot>& snapshot) const;
  std::optional<HeldThumbnail> askOnMain(const std::filesystem::path& media);
  void deliverOnMain(const std::shared_ptr<Request>& request, std::function<void()> body);
  void deliverNothing(const std::shared_ptr<Request>& request, const Deliver& deliver);
  void enterVideo(std::shared_ptr<Job> job);
  void leaveVideo();
  void withdrawVideo(std::uint64_t id);

  Renderer renderImage_;
  Renderer renderVideo_;
  HeldRenderer renderHeld_;
  std::optional<ThumbnailDiskCache> disk_;
  HeldOffer heldOffer_;
  std::function<void()> questionPosted_;
  // Lives on the main thread: deliveries and questions run in its context and are dropped
  // once the service is gone.
  std::unique_ptr<QObject> mainContext_;
  QThreadPool work_;
  QThreadPool videos_;

  mutable std::mutex lock_;
  PictureCache cache_;
  // Fingerprints of captures whose render gave nothing while their files stayed as they were.
  std::unordered_set<std::string> undecodable_;
  std::uint64_t generation_ = 0;
  std::size_t queued_ = 0;
  // Picture jobs waiting for a worker, oldest first; a cancelled one leaves at once.
  std::deque<std::shared_ptr<Job>> waitingPictures_;
  // Workers taking jobs from `waitingPictures_` now; at most the pool's size.
  int drainers_ = 0;
  bool quitting_ = false;
  std::vector<std::shared_ptr<Question>> questions_;
  int activeVideos_ = 0;
  std::deque<std::shared_ptr<Job>> waitingVideos_;
  std::uint64_t nextId_ = 1;
};

}  // namespace Vorell
