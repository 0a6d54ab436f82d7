#pragma once

#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Marks/HeldCapture.h"
#include "VorellCore/Sidecars/CaptureItem.h"
#include "VorellPlatform/Media/VideoSession.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace Vorell {

class EditorWindowController;

// How the editor window comes to show a capture and lets it go: the ways in (opening a
// capture, taking over one handed in, showing the one on show again, the recent captures'
// choice), each leaving the capture on show first; loading, which looks at the capture on show
// anew when it is asked for again; putting the picture on show in a new canvas; and clearing
// or laying aside what is on show. Main thread only.
class EditorLoading : public QObject {
public:
  // The failure of putting a capture on show.
  using LoadFailure = KeepingError;

  explicit EditorLoading(EditorWindowController& window);
  ~EditorLoading() override;

  // --- The ways in ----------------------------------------------------------------------------
  // Leaves the capture on show and shows the one at the URL; presents the window on success.
  void openCapture(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document = nullptr);
  void openTransferred(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document,
                       std::function<void(bool)> done);
  // Shows the capture on show again after looking at its files, and presents the window.
  void showAgain();
  // The recent captures' choice: leaves the capture on show and shows the item, unpresented.
  void openFromHistory(const CaptureItem& item);

  // --- Loading and showing -------------------------------------------------------------------
  std::optional<LoadFailure> load(const std::filesystem::path& url, std::shared_ptr<EditorDocument> handedIn,
                                  bool checksSharing, bool mayRecover);
  // Puts the picture on show: the document handed in, else the one on show reopened, else the
  // file at the URL opened. An error leaves the window as it was.
  std::optional<LoadFailure> showPicture(const std::filesystem::path& url,
                                         std::shared_ptr<EditorDocument> documentOnShow,
                                         std::shared_ptr<EditorDocument> handedIn);
  // Hands the video to the workbench: the session given, else the one it holds for the URL or
  // a new one. An error leaves the window as it was.
  std::optional<LoadFailure> showVideo(const std::filesystem::path& url,
                                       std::shared_ptr<VorellPlatform::VideoSession> session, bool checksSharing);
  // Shows a video the workbench still holds, with its unkept cuts.
  void openHeldVideo(const std::shared_ptr<VorellPlatform::VideoSession>& session, const std::filesystem::path& url,
                     std::function<void(bool)> report);
  void reportOpenFailure(const LoadFailure& error, const std::filesystem::path& url);
  // Takes the capture on show down, keeping its tool, style and hiding.
  void takeDownShownCapture();
  void clearShownCapture();
  // Lets go of the capture on show while the window is hidden, keeping only where it is:
  // a decoded screen is the largest thing the program holds, and nobody looks at it until
  // the window is shown. Nothing happens while the capture holds changes not kept yet or
  // steps to undo or redo.
  void layAsideCapture();
  // The capture laid aside, opened again when the window is shown for it; a window made anew
  // in this one's place is made for it.
  const std::optional<std::filesystem::path>& laidAsideCapture() const { return laidAside_; }

  // The window is closed: the folder-availability retry starts again only by a way in.
  void suspendAvailability() { availabilitySuspended_ = true; }
  bool availabilitySuspended() const { return availabilitySuspended_; }
  void setOpeningAgain(bool openingAgain) { isOpeningAgain_ = openingAgain; }

private:
  // The report of a way in that presents the window once the capture is on show.
  std::function<void(bool)> presentingWhenShown(std::function<void(bool)> done);
  void wayIn(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document, bool mayRecover,
             std::function<void(bool)> report);
  bool isSameCapture(const std::filesystem::path& wanted) const;
  // Whether the capture on show stays as it is for files that stand so: as held, after
  // `refreshAsHeld`, or out of reach for now.
  bool staysOnShow(HeldCapture::Standing standing, const std::filesystem::path& wanted,
                   const std::function<void()>& refreshAsHeld);
  // The window's title and the recent captures' mark name the capture on show.
  void markOnShow(const std::filesystem::path& url);
  // Runs the pending reload, when one waits; why the capture on show cannot be left when it
  // still holds unkept edits because of it.
  std::optional<EditorError> refusalAfterPendingReload();

  EditorWindowController& window_;
  std::optional<std::filesystem::path> laidAside_;
  bool isOpeningAgain_ = false;
  bool availabilitySuspended_ = false;
};

}  // namespace Vorell
