#pragma once

#include "VorellApp/Editor/CaptureReload.h"
#include "VorellCore/Document/EditorDocument.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vorell {

// How an editor window keeps the capture on show safe from what happens to its files
// elsewhere: the retry while the captures folder cannot be checked, the answers to the standing
// errors, the document's change handlers, the explanation of a refused edit, and the reopening
// after a change made by another program, with the marks just added put back. The window lends
// what these need through `Window`. Main thread only.
class ChangesElsewhere : public QObject {
  Q_OBJECT

public:
  using Standing = HeldCapture::Standing;

  // What the window lends.
  class Window {
  public:
    virtual ~Window() = default;
    // The picture on show, or none.
    virtual std::shared_ptr<EditorDocument> documentOnShow() const = 0;
    // The URL the capture on show was opened with; none when nothing is on show.
    virtual std::optional<std::filesystem::path> currentURL() const = 0;
    virtual void commitTextEditing() = 0;
    // A copy or export of the picture is being put together.
    virtual bool preparingPictureHandout() const = 0;
    // The window is closed: no new retry starts unless a leave prompt is open.
    virtual bool availabilitySuspended() const = 0;
    virtual void setOpeningAgain(bool openingAgain) = 0;
    // Shows a reopened document in place of the one on show; an error leaves the window as
    // it was.
    virtual std::optional<KeepingError> showPicture(const std::shared_ptr<EditorDocument>& document,
                                                    const std::filesystem::path& url) = 0;
    virtual void refreshZoomReadout() = 0;
    virtual void refreshToolBar() = 0;
    virtual void reloadMarks() = 0;
    // Whether the picture on show may be edited now; the canvas is locked when it may not.
    virtual bool pictureTakesEdits() = 0;
    virtual void setCanvasLocked(bool locked) = 0;
    // The open leave prompt, the document or video it asks about, and the
    // reason it gives for a standing.
    virtual bool leavePromptIsOpen() const = 0;
    virtual const void* leavePromptModel() const = 0;
    virtual void updateLeavePrompt(const std::string& reason, bool canSaveCopy) = 0;
    virtual std::string leaveReason(Standing standing, const std::optional<EditorError>& refusal) = 0;
    // A notice at the bottom of the screen.
    virtual void showNotice(const EditorNotice& notice) = 0;
  };

  explicit ChangesElsewhere(Window& window, QObject* parent = nullptr);
  ~ChangesElsewhere() override;

  static constexpr int retryIntervalMilliseconds = 1000;

  // Starts the folder-availability retry for the document (the one on show when none is
  // given) unless one runs already or retrying cannot help.
  void scheduleAvailabilityRetry(const std::shared_ptr<EditorDocument>& document = nullptr);
  // One try; the timer's tick.
  void retryAvailability();
  void stopAvailabilityRetry();
  bool availabilityRetryIsRunning() const { return folderAvailabilityRetry_ != nullptr; }
  const QTimer* folderAvailabilityRetry() const { return folderAvailabilityRetry_.get(); }
  // The captures-folder message.
  std::string availabilityMessage() const;

  // Answers the three standing errors; false for any other error.
  bool handleStandingError(const EditorError& error);
  // The shown document's change handlers.
  void documentChanged(const std::shared_ptr<EditorDocument>& document);
  void documentChangedElsewhere(const std::shared_ptr<EditorDocument>& document, const std::filesystem::path& url,
                                Standing standing, const std::vector<SharedAnnotation>& marks);
  // The canvas refused an edit because it is locked.
  void explainRefusal();
  // Looks at the capture on show again, as when the window becomes active.
  void checkCaptureOnShow();

  // A reported standing of the capture on show.
  void noteStanding(Standing standing, const std::filesystem::path& url, const std::vector<SharedAnnotation>& adding,
                    bool forceReport);
  // Takes a pending reload up; true when nothing the user did is left unkept because of it.
  bool reloadChanged(std::shared_ptr<CaptureReload> reload);
  // Runs the pending reload now, when there is one; true when none waits.
  bool settlePendingReload();
  const std::shared_ptr<CaptureReload>& pendingReload() const { return pendingReload_; }
  void dropPendingReload() { pendingReload_.reset(); }
  std::uint64_t reloadRevision() const { return reloadRevision_; }

  // The notice texts of a reload.
  static std::string notDoneText();
  static std::string marksPutBackText();

private:
  bool reloadPicture(const std::shared_ptr<CaptureReload>& reload, const std::shared_ptr<EditorDocument>& source);
  void relockCanvas();
  // The conflict notice, remembered with the document and edit it was about.
  void tellConflict(const std::shared_ptr<EditorDocument>& about);
  // Why the marks of a capture whose name can never be compared are not kept, once per capture.
  void tellNeverComparable(const std::shared_ptr<EditorDocument>& document);
  void notice(const std::string& text, EditorNotice::Kind kind, double seconds);
  void stopRetryIfCurrent(const QTimer* timer);

  Window& window_;
  std::unique_ptr<QTimer> folderAvailabilityRetry_;
  // The retry never keeps the document alive.
  std::weak_ptr<EditorDocument> retryDocument_;
  std::shared_ptr<CaptureReload> pendingReload_;
  std::uint64_t reloadRevision_ = 0;
  std::weak_ptr<EditorDocument> toldConflict_;
  std::optional<PictureEdit> toldConflictEdit_;
  // The document whose name was told to be beyond comparing, once per capture opened.
  std::weak_ptr<EditorDocument> toldNeverComparable_;
};

}  // namespace Vorell
