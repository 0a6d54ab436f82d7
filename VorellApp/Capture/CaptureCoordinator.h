#pragma once

#include "VorellCore/Capture/CaptureTarget.h"
#include "VorellCore/Capture/Display.h"
#include "VorellCore/Capture/Screenshot.h"
#include "VorellCore/Capture/WindowSnapshot.h"
#include "VorellApp/Capture/QuickMarkup.h"
#include "VorellApp/Interface/NoticeKind.h"
#include "VorellApp/Text/TextResults.h"
#include "VorellCore/Placement/MessagePlacement.h"
#include "VorellCore/Settings/SettingsChoices.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace VorellPlatform {
class Pasteboard;
}

namespace Vorell {

class CaptureStore;
class EditorDocument;
class CountdownBadge;
class HotkeyCenter;
class SelectionOverlay;
class SettingsStore;
namespace SidecarFile {
class TransactionCalls;
}

// Runs still captures from the command to the written picture: refuses while a quit
// or another capture is under way, opens the selection, takes the picture, writes it
// into the captures folder, puts it on the clipboard when asked and follows it up.
// Main thread only; the owner keeps exactly one.
class CaptureCoordinator {
public:
  using FileURL = std::filesystem::path;
  using Answer = std::function<void(std::optional<CaptureTarget>)>;

  // What the next picture written should lead to, fixed when its capture starts.
  struct ImageIntent {
    AfterCapture after = AfterCapture::editor;
    bool autoCopy = true;
    bool forcedMarkup = false;
    bool operator==(const ImageIntent&) const = default;
  };

  // One written picture and what remains to be done with it.
  struct PendingDelivery {
    FileURL url;
    ImageIntent intent;
    // Where the picture was on screen (bottom-left origin, points); only for a
    // capture that goes to a quick mark-up sheet.
    std::optional<QRectF> place;
    // The clipboard's change count right after the picture was put on it.
    std::optional<std::int64_t> copiedAt;
  };

  // What one picture is taken of, with the own windows as the main thread saw them.
  struct PictureRequest {
    CaptureTarget target;
    std::vector<Display> displays;
    bool ownWindowsIn = false;
    std::set<std::uint32_t> ownPanels;
    std::set<std::uint32_t> ownWindows;
  };
  using PictureTaken = std::function<void(Screenshot::Result)>;

  // Every display pictured whole when a delayed capture's count ends, by display id, and
  // the windows on the screen at that moment.
  struct FrozenScreens {
    std::map<std::uint32_t, Screenshot> pictures;
    std::vector<WindowSnapshot> windows;
  };
  using FrozenScreensTaken = std::function<void(FrozenScreens)>;

  // What the coordinator reads of and does to the system; tests give their own.
  struct Sources {
    // Opens the selection; the answer comes later, once, on the main thread.
    std::function<void(Answer)> beginSelection;
    // True when the screen may be read; otherwise asks for it, says so and answers false.
    std::function<bool()> ensureScreenRecordingPermission;
    std::function<std::vector<Display>()> displays;
    // Takes the picture and hands the result back on the main thread.
    std::function<void(PictureRequest, PictureTaken)> takePicture;
    // The picture cut from the stills the selection just showed in place of the screen, when
    // they are what a new picture would show; none when a new one must be taken.
    std::function<std::optional<Screenshot>(const PictureRequest&)> pictureFromSelection;
    std::function<void(double seconds, std::function<void()>)> runAfterDelay;
    std::function<std::chrono::system_clock::time_point()> now;
    std::function<QTimeZone()> timeZone;
    std::function<void(const QString& text, NoticeKind kind, const MessagePlace& place, double seconds)> showNotice;
    std::function<void(const QString& text)> showWorkingNotice;
    std::function<void()> hideWorkingNotice;
    // Reads the text of a picture off the main thread and answers on it later, once.
    std::function<void(const QImage&, std::function<void(TextResults::Recognized)>)> recognizeText;
    // Readies the reader while the area is chosen; none to leave it be.
    std::function<void()> prepareTextReading;
    // Copies recognised text, says so and shows it in its window.
    std::function<void(const QString&)> copyRecognizedText;
    std::shared_ptr<VorellPlatform::Pasteboard> pasteboard;
    // The file calls a capture is written with; the system's when none.
    const TransactionCalls* fileCalls = nullptr;
    // The selection overlay behind beginSelection, when it is the real one.
    std::shared_ptr<SelectionOverlay> overlay;

    // The delayed capture. Pictures every display off the main thread (a display that
    // cannot be read is left out) and lists the windows; the result comes back on the
    // main thread.
    std::function<void(PictureRequest, FrozenScreensTaken)> pictureEveryDisplay;
    // Opens the selection over frozen pictures with the windows as they were.
    std::function<void(std::map<std::uint32_t, QImage>, std::vector<WindowSnapshot>, Answer)> beginFrozenSelection;
    // Holds Esc for the whole session while the count runs; false when refused.
    std::function<bool(std::function<void()>)> holdEscape;
    std::function<void()> releaseEscape;
    // Lets the program that was in front before ours have the keyboard again.
    std::function<void()> yieldActivation;
    // Closes a menu of ours that is open; true when one was.
    std::function<bool()> closeOwnMenu;

    // Makes a quick mark-up sheet on a written picture; the document's error when it cannot.
    std::function<std::variant<std::shared_ptr<QuickMarkup>, std::string>(
        const FileURL& url, std::optional<std::size_t> screen, const QRectF& place)>
        makeMarkup;
    // Shows a sheet the coordinator adopted.
    std::function<void(QuickMarkup&)> presentMarkup;
    // The window system's screens (y upward, points), the first one first.
    std::function<std::vector<QRectF>()> screenFrames;

    // The live system: a selection overlay of its own over the owner's hot-key centre.
    static Sources live(HotkeyCenter& hotkeys, SettingsStore& settings);
  };

  CaptureCoordinator(SettingsStore& settings, CaptureStore& store, Sources sources);
  // The coordinator of the running application. The store is the application's one
  // captures folder; both outlive the coordinator.
  static std::unique_ptr<CaptureCoordinator> live(SettingsStore& settings, CaptureStore& store, HotkeyCenter& hotkeys);
  ~CaptureCoordinator();
  CaptureCoordinator(const CaptureCoordinator&) = delete;
  CaptureCoordinator& operator=(const CaptureCoordinator&) = delete;

  // Starts an image capture; forcedMarkup for the mark-up command. Returns at once.
  void captureImage(bool forcedMarkup);
  // Starts a text capture: the chosen area's text is read, copied and shown. Returns at once.
  void grabText();

  // Starts the countdown of a delayed capture, or calls a running one off.
  void captureAfterDelay();
  // Calls a running countdown off; nothing when none runs.
  void cancelDelayedCapture();
  // Present exactly while a delayed capture counts.
  CountdownBadge* countdownBadge() const { return countdown_.get(); }
  // Told the seconds left at the start and after each tick, and none when counting ends.
  std::function<void(std::optional<int>)> onCountdown;

  bool isBusy() const { return isBusy_; }
  // True from the moment a quit begins until it is cancelled. While quitting no capture
  // starts, and pictures already on their way are written but not followed up.
  bool quitting() const { return quitting_; }
  void beginQuitting() { quitting_ = true; }
  // The quit was cancelled: the waiting follow-ups run in the order written, with the
  // opener in place of onImageSaved.
  void resumeAfterQuitCancelled(const std::function<void(const FileURL&)>& opener);

  // Null when the selection comes from elsewhere (tests).
  SelectionOverlay* overlay() const { return sources_.overlay.get(); }
  const std::optional<ImageIntent>& imageIntent() const { return imageIntent_; }
  const std::vector<PendingDelivery>& pendingDeliveries() const { return pendingDeliveries_; }

  // Writes a taken picture and starts its follow-up; reports every failure itself.
  void deliverCapture(const QImage& picture, const CaptureTarget& target, const std::vector<Display>& displays,
                      double scale);

  // The quick mark-up sheet this coordinator made that is open now.
  const std::shared_ptr<QuickMarkup>& markup() const { return markup_; }
  // Makes the sheet the open one and wires its endings to the coordinator.
  void adoptMarkup(const std::shared_ptr<QuickMarkup>& sheet);
  // Ends the open sheet; `transferred` when the editor took its unsaved document.
  void markupFinished(QuickMarkup::Outcome outcome, const FileURL& url, bool transferred);

  // Told the new value each time isBusy changes.
  std::function<void(bool)> onBusyChanged;
  // Opens a written picture in the editor; unset until the editor exists.
  std::function<void(const FileURL&)> onImageSaved;
  // Told once for every picture file written.
  std::function<void()> onCaptureMade;
  // Hands the unsaved document of a quick mark-up sheet to the editor; the completion answers
  // whether the editor took it.
  std::function<void(std::shared_ptr<EditorDocument>, std::function<void(bool)>)> onUnkeptPicture;
  // Opens the editor's review of a quick mark-up sheet's unkept marks before quitting; the
  // answer is true when the quit may go on.
  std::function<void(std::shared_ptr<EditorDocument>, std::shared_ptr<EditorQuitReview>, std::function<void(bool)>)>
      onMarkupQuitReview;

private:
  void countdownFinished();
  void frozenScreensReady(FrozenScreens screens, const std::vector<Display>& displays);
  void frozenSelectionAnswered(std::optional<CaptureTarget> target, const std::map<std::uint32_t, Screenshot>& pictures,
                               const std::vector<Display>& displays);
  void endCountdown();
  void setBusy(bool busy);
  void openSelection(void (CaptureCoordinator::*answered)(std::optional<CaptureTarget>, const std::vector<Display>&));
  void selectionAnswered(std::optional<CaptureTarget> target, const std::vector<Display>& displays);
  // After the settling wait, the next step of a chosen target; a cancelled selection ends idle.
  void settleThen(std::optional<CaptureTarget> target, const std::vector<Display>& displays,
                  void (CaptureCoordinator::*next)(const CaptureTarget&, const std::vector<Display>&));
  void takePicture(const CaptureTarget& target, const std::vector<Display>& displays);
  PictureRequest pictureRequest(const CaptureTarget& target, const std::vector<Display>& displays) const;
  void textSelectionAnswered(std::optional<CaptureTarget> target, const std::vector<Display>& displays);
  void takeTextPicture(const CaptureTarget& target, const std::vector<Display>& displays);
  void textPictureTaken(Screenshot::Result result);
  void textRecognized(TextResults::Recognized recognized);
  void textFailed(const std::string& description);
  void pictureTaken(Screenshot::Result result, const CaptureTarget& target, const std::vector<Display>& displays);
  // Throws nothing: a sheet that cannot be made answers its error's text.
  std::optional<std::string> followUpCapture(const PendingDelivery& delivery,
                                             const std::function<void(const FileURL&)>& opener);
  void notice(std::string_view traditionalChinese, std::string_view english, NoticeKind kind, double seconds);
  void captureFailed(const std::string& description);
  void returnMemoryWhenQuiet();

  SettingsStore& settings_;
  CaptureStore& store_;
  Sources sources_;
  bool isBusy_ = false;
  bool quitting_ = false;
  std::optional<ImageIntent> imageIntent_;
  std::vector<PendingDelivery> pendingDeliveries_;
  std::unique_ptr<CountdownBadge> countdown_;
  std::shared_ptr<QuickMarkup> markup_;
  std::uint64_t capturesWritten_ = 0;
  std::shared_ptr<bool> alive_;
};

}  // namespace Vorell
