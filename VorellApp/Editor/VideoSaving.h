#pragma once

#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Document/EditorNotice.h"
#include "VorellCore/Files/TransactionCalls.h"
#include "VorellCore/Marks/HeldCapture.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QWidget;

namespace VorellPlatform {
class VideoSession;
}

namespace Vorell {

// Saving the video on show, with its cuts and sound removal, as a new MPEG-4 file: beside the
// original (Quick Save Edit), where the user chooses (Save As), as a copy for the quit review,
// or for the clipboard. The checks of the session run on the main thread; the file steps (the
// destination's folder resolved, the refusal checks, the staging folder, publishing) run in
// order on a worker; the export on threads of its own. Each accepted save holds a ticket of the
// exports under way, so that quitting waits for it. The original is never written.
class VideoSaving {
public:
  using Session = std::shared_ptr<VorellPlatform::VideoSession>;

  struct Host {
    std::function<Session()> session;
    std::function<bool()> isSaving;
    std::function<void(bool)> setSaving;
    std::function<void()> pausePlayer;
    // The workbench's check of the session on show; false when it told why.
    std::function<bool()> checkShownSession;
    std::function<void()> refreshControls;
    // The playhead, and the player brought to the current edit at a moment.
    std::function<double()> position;
    std::function<void(double)> setPosition;
    std::function<bool(double)> render;
    std::function<void()> announceEdit;
    std::function<void(HeldCapture::Standing, const EditorError&)> reactToStanding;
    std::function<void(const std::filesystem::path&)> onSaved;
    // The window a save panel belongs to.
    std::function<QWidget*()> window;
    std::function<void(const EditorNotice&)> tell;
    std::function<void()> beep;
  };

  // Two moments of a save that a check may watch: the new file in place (on the worker), and
  // the save waiting for the content proof.
  struct Moment {
    enum class Kind { published, waitingForProof };
    Kind kind = Kind::published;
    std::filesystem::path url;
  };

  struct Hooks {
    std::function<void(const Moment&)> observer;
    // Stands in for the session's export into the staged movie; the answer on the main thread.
    std::function<void(VorellPlatform::VideoSession&, const std::filesystem::path&,
                       std::function<void(std::optional<std::string>)>)>
        exporter;
    // The file calls of the copy and of its move into place; they must outlast every save.
    const TransactionCalls* fileCalls = nullptr;
  };

  explicit VideoSaving(Host host) : VideoSaving(std::move(host), Hooks{}) {}
  VideoSaving(Host host, Hooks hooks);
  ~VideoSaving();
  VideoSaving(const VideoSaving&) = delete;
  VideoSaving& operator=(const VideoSaving&) = delete;

  // Saves the session on show: beside the original without a destination, else there; the
  // completion gets the saved file.
  void savePressed(std::optional<std::filesystem::path> destination = std::nullopt,
                   std::function<void(const std::filesystem::path&)> completion = {});
  // Asks for a file in a save panel and saves there.
  void saveAs();
  // Saves that session's current edit to the file; the completion gets exactly one answer.
  void saveCopy(const Session& session, const std::filesystem::path& destination, std::function<void(bool)> completion);
  // Puts the video file on the clipboard, or first saves an edited one beside it.
  void copyVideoFile(std::function<void(const std::filesystem::path&)> toClipboard);

  struct Work;
  struct Failure;

private:
  void run(std::shared_ptr<Work> work);
  void fail(const std::shared_ptr<Work>& work, const Failure& failure);
  void completeSave(const std::shared_ptr<Work>& work);
  void finishSaving(const std::shared_ptr<Work>& work);
  void tell(std::string text, EditorNotice::Kind kind, double seconds);
  const TransactionCalls& fileCalls() const;

  Host host_;
  Hooks hooks_;
  std::shared_ptr<bool> alive_;
};

}  // namespace Vorell
