#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace VorellPlatform {

// The private folder an edited video is written into beside its destination, so that only a
// finished file is ever moved into place: ".vorell-export-" and an upper-case UUID, owner-only,
// holding the marker "owner.lock" and the movie, both held with flock while the export runs.
// A folder left by an export that ended abnormally is removed by the next staging into the same
// folder, but only when its marker says it may be and nobody holds its locks.
class VideoExportStaging {
public:
  static constexpr const char* namePrefix = ".vorell-export-";
  static constexpr const char* markerName = "owner.lock";
  static constexpr const char* movieName = "movie.mp4";
  static std::string recoverableMarker();
  static std::string ownerOnlyMarker();

  // A staging for a destination file, or the POSIX error number of the call that failed.
  static std::variant<std::unique_ptr<VideoExportStaging>, int> make(const std::filesystem::path& destination);
  ~VideoExportStaging();
  VideoExportStaging(const VideoExportStaging&) = delete;
  VideoExportStaging& operator=(const VideoExportStaging&) = delete;

  // Where the export writes.
  const std::filesystem::path& movie() const { return movie_; }
  const std::filesystem::path& folder() const { return folder_; }
  // Whether every privacy step held, so that a later run may remove the folder as stale.
  bool isRecoverable() const;
  // The descriptor of the destination's folder, opened without following links; -1 once
  // discarded. Publishing renames within it.
  int parentDescriptor() const;
  // The staging folder's descriptor; -1 once discarded.
  int folderDescriptor() const;

  // Removes the folder with its marker and, when it was not published, the movie, provided it
  // holds nothing else. Safe to call again.
  void discard();

  // The count of exports under way, which quitting waits for.
  class Activity {
  public:
    class Ticket {
    public:
      explicit Ticket(Activity* owner) : owner_(owner) {}
      ~Ticket() { finish(); }
      Ticket(const Ticket&) = delete;
      Ticket& operator=(const Ticket&) = delete;
      // Ends the export once; later calls do nothing.
      void finish();
      // Whether the ticket still counts: false once finished.
      bool isOwnedBy(const Activity& activity) const;

    private:
      mutable std::mutex lock_;
      Activity* owner_;
    };

    static Activity& shared();
    std::shared_ptr<Ticket> begin();
    bool isBusy() const;
    int active() const;
    // Calls back on the main loop once no export is under way.
    void whenIdle(std::function<void()> callback);
    // Drops every waiting callback, also those already on their way.
    void forgetWaiters();

  private:
    void end();
    void deliver(std::uint64_t epoch, std::function<void()> callback);
    static void callBackOnMainLoop(Activity* activity, std::uint64_t epoch, std::function<void()> callback);

    mutable std::mutex lock_;
    int active_ = 0;
    std::uint64_t epoch_ = 0;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> waiting_;
  };

  struct Lease;

private:
  VideoExportStaging() = default;

  std::mutex gate_;
  std::unique_ptr<Lease> lease_;
  std::filesystem::path folder_;
  std::filesystem::path movie_;
  bool recoverable_ = false;
};

}  // namespace VorellPlatform
