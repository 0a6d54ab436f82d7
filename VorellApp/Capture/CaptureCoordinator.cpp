#include "Capture/CaptureCoordinator.h"

#include "Capture/SelectionOverlay.h"
#include "Settings/SettingsStore.h"
#include "Sidecars/CaptureStore.h"

namespace Vorell {

CaptureCoordinator::Sources CaptureCoordinator::Sources::live(HotkeyCenter& hotkeys, SettingsStore& settings) {
  Sources sources;
  sources.overlay = std::make_shared<SelectionOverlay>(hotkeys, settings);
  return sources;
}

CaptureCoordinator::CaptureCoordinator(SettingsStore& settings, CaptureStore& store, Sources sources)
    : settings_(settings), store_(store), sources_(std::move(sources)), alive_(std::make_shared<bool>(true)) {}

std::unique_ptr<CaptureCoordinator> CaptureCoordinator::live(SettingsStore& settings, CaptureStore& store,
                                                             HotkeyCenter& hotkeys) {
  return std::make_unique<CaptureCoordinator>(settings, store, Sources::live(hotkeys, settings));
}

CaptureCoordinator::~CaptureCoordinator() {
  *alive_ = false;
}

void CaptureCoordinator::captureImage(bool) {}

void CaptureCoordinator::resumeAfterQuitCancelled(const std::function<void(const FileURL&)>&) {
  quitting_ = false;
}

void CaptureCoordinator::deliverCapture(const QImage&, const CaptureTarget&, const std::vector<Display>&, double) {}

void CaptureCoordinator::setBusy(bool busy) {
  if (isBusy_ == busy) return;
  isBusy_ = busy;
  if (onBusyChanged) onBusyChanged(busy);
}

void CaptureCoordinator::selectionAnswered(std::optional<CaptureTarget>, const std::vector<Display>&) {}
void CaptureCoordinator::takePicture(const CaptureTarget&, const std::vector<Display>&) {}
void CaptureCoordinator::pictureTaken(Screenshot::Result, const CaptureTarget&, const std::vector<Display>&) {}
void CaptureCoordinator::followUpCapture(const PendingDelivery&, const std::function<void(const FileURL&)>&) {}
void CaptureCoordinator::notice(std::string_view, std::string_view, NoticeKind, double) {}
void CaptureCoordinator::captureFailed(const std::string&) {}

}  // namespace Vorell
