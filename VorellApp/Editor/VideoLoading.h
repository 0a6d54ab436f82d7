#pragma once

#include "VorellApp/Editor/VideoParts.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>

namespace Vorell {

class VideoWorkbench;

// Loading the tracks of the video the workbench shows, putting it on the stage once they are in,
// and proving in the background that the whole video reads, which cutting waits for. Results for
// a video no longer on show, or for an earlier showing of it, are dropped. Main thread only.
class VideoLoading : public QObject {
  Q_OBJECT

public:
  explicit VideoLoading(VideoWorkbench& workbench);
  ~VideoLoading() override;

  // "Cannot open" with the capture's name and the reason.
  static QString cannotOpenText(const std::filesystem::path& url, const QString& reason);

  // Loads the session's tracks for the showing with that number, then presents it.
  void startLoading(const VideoSessionPointer& session, std::uint64_t showingNow);
  // Puts the loaded session on the stage where it was left, and starts proving it.
  void presentLoaded(const VideoSessionPointer& session);
  void startProving(const VideoSessionPointer& session);
  // Proves the session on show unless that is under way.
  void startProvingIfNeeded();
  // Stops loading and proving; `forget` also drops them, so that neither counts as under way.
  void stop(bool forget);

  bool isLoading() const { return static_cast<bool>(loading_); }
  bool isProving() const { return static_cast<bool>(proving_); }
  // A failed proof looks at the files without the user's action, which does not repeat a warning.
  bool looksWithoutAction() const { return looksWithoutAction_; }

private:
  void proveOnce(const VideoSessionPointer& session, std::uint64_t showingNow, bool firstAttempt);
  void finishProving(const VideoSessionPointer& session, std::uint64_t showingNow, bool failed);

  VideoWorkbench& workbench_;
  std::optional<std::stop_source> loading_;
  std::optional<std::stop_source> proving_;
  bool looksWithoutAction_ = false;
};

}  // namespace Vorell
