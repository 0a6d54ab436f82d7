#pragma once

#include "VorellApp/Editor/EditorDeparture.h"
#include "VorellApp/Editor/EditorLeavePrompt.h"
#include "VorellApp/Editor/EditorRecoveryInteraction.h"
#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Marks/HeldCapture.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace Vorell {

class EditorDocument;
class HeldVideo;

// How the editor window lets go of the capture on show: every departure (opening another
// capture, a move to the Trash, a quit) first asks the user, one by one, about the picture and
// each held video whose unkept edits were not yet reviewed, then runs or is abandoned. The
// window owns one and tells it, through `Host`, what it holds and how to act on it.
class EditorLeaving : public std::enable_shared_from_this<EditorLeaving> {
public:
  using Choice = EditorLeavePrompt::Choice;
  using Removal = std::function<std::optional<TrashError>()>;
  using RemovalDone = std::function<void(const EditorRemovalEnd&)>;

  struct Host {
    // The editor window; none once it is gone.
    std::function<QWidget*()> window;
    EditorRecoveryInteraction recoveryInteraction;
    std::function<std::shared_ptr<EditorDocument>()> document;
    // Every held video, the one on show first, each once.
    std::function<std::vector<std::shared_ptr<HeldVideo>>()> heldVideos;
    std::function<std::shared_ptr<HeldVideo>()> videoOnShow;
    std::function<void()> finishTextEditing;
    // Applies a pending reload of files changed elsewhere; false when it failed.
    std::function<bool()> applyPendingReload;
    // Saves a copy of the picture on show; true when it was written.
    std::function<bool(const std::filesystem::path&)> savePictureCopy;
    std::function<void(const std::shared_ptr<HeldVideo>&, const std::filesystem::path&, std::function<void(bool)>)>
        saveVideoCopy;
    // Drops the videos from the workbench's recent sessions.
    std::function<void(const std::vector<std::shared_ptr<HeldVideo>>&)> forgetVideos;
    // Starts retrying a folder that is unavailable now; it updates the open prompt.
    std::function<void()> startAvailabilityRetry;
    // The capture on show, for a removal: its opened identity and its place now.
    std::function<std::optional<std::pair<std::optional<FileIdentity>, std::filesystem::path>>()> shownCapture;
    std::function<void()> leaveRemovedCapture;
    // The owner's hooks: a question needs the user, the quit waits, and whether a quit is pending.
    std::function<void()> onNeedsRecovery;
    std::function<void()> onQuitWaiting;
    std::function<bool()> quitIsPending;
  };

  static std::shared_ptr<EditorLeaving> make(Host host);
  Host& host() { return host_; }

  void setDeparture(std::shared_ptr<EditorDeparture> departure);
  void startDeparture();
  void cancelDeparture();
  void finishDeparture();
  void departForQuit(std::shared_ptr<EditorQuitReview> review, std::function<bool()> stillPending,
                     std::function<void(bool)> completion);
  void departForRemoval(const std::filesystem::path& url, Removal removal, RemovalDone completion);
  // The owner cancelled the quit: an open quitting prompt is answered with stay, or the
  // quitting departure is abandoned.
  void cancelQuitDeparture();
  void runAfterDeparture();
  void runPendingRebuild();
  void setPendingRebuild(std::function<void()> rebuild) { pendingRebuild_ = std::move(rebuild); }

  std::shared_ptr<EditorDocument> pictureNeedingReview();
  std::shared_ptr<HeldVideo> videoNeedingReview();
  std::optional<EditorError> requireNothingUnreviewed();
  // Whether everything with unkept edits is covered by the review; the quit's readiness test.
  bool isCoveredBy(const EditorQuitReview& review);
  static QString leaveReason(HeldCapture::Standing standing, const std::optional<EditorError>& refusal, bool isVideo);

  void acknowledge(const std::shared_ptr<EditorDocument>& picture);
  void acknowledge(const std::shared_ptr<HeldVideo>& video);

  bool hasPendingDeparture() const { return pendingDeparture_ != nullptr; }
  bool pendingIsQuitting() const { return pendingDeparture_ && pendingDeparture_->quitting; }
  bool isResolving() const { return resolvingDeparture_; }
  bool isDiscarding() const { return discardingForDeparture_; }
  const std::shared_ptr<EditorLeavePrompt>& recoveryPrompt() const { return recoveryPrompt_; }
  const std::shared_ptr<EditorQuitReview>& quitReview() const { return quitReview_; }
  // The document or video the open prompt is about.
  const void* recoveryPromptModel() const { return recoveryPromptModel_; }

private:
  explicit EditorLeaving(Host host) : host_(std::move(host)) {}
  struct Asked;
  void leavePromptAnswered(Choice choice, const Asked& asked);
  void copyDestinationChosen(const std::optional<std::filesystem::path>& url, const Asked& asked);
  bool answerStillCounts(const Asked& asked) const;
  void beginQuitDeparture(const std::shared_ptr<EditorQuitReview>& review, const std::function<bool()>& stillPending,
                          const std::function<void(bool)>& completion);
  void removalRun(const std::shared_ptr<const EditorRemovalScope>& scope, const Removal& removal,
                  const RemovalDone& completion);
  std::vector<std::shared_ptr<HeldVideo>> unkeptVideos();
  bool isAcknowledged(const HeldVideo& video) const;
  QWidget* window() const { return host_.window ? host_.window() : nullptr; }
  void needsRecovery() const {
    if (host_.onNeedsRecovery) host_.onNeedsRecovery();
  }

  Host host_;
  std::shared_ptr<EditorLeavePrompt> recoveryPrompt_;
  bool resolvingDeparture_ = false;
  std::shared_ptr<EditorQuitReview> quitReview_;
  std::vector<std::function<void()>> afterDeparture_;
  std::shared_ptr<EditorDeparture> pendingDeparture_;
  std::weak_ptr<EditorDocument> acknowledgedPicture_;
  std::vector<std::weak_ptr<HeldVideo>> acknowledgedVideos_;
  bool discardingForDeparture_ = false;
  std::function<void()> pendingRebuild_;
  const void* recoveryPromptModel_ = nullptr;
};

}  // namespace Vorell
