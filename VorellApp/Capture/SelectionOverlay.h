#pragma once

#include "VorellCore/Capture/CaptureTarget.h"
#include "VorellCore/Capture/Display.h"
#include "VorellCore/Capture/WindowSnapshot.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace VorellPlatform {
class InputGrab;
class PagePreparation;
}

namespace Vorell {

class ElementLocator;
class HotkeyCenter;
class OverlayView;
class OverlayWindow;
class SettingsStore;

// How the user says what to capture or record: a dimmed window over every display on
// which an area is dragged, a window clicked, F pressed for the display under the
// pointer or Esc for nothing. The answer goes to the completion exactly once.
class SelectionOverlay {
public:
  using Completion = std::function<void(std::optional<CaptureTarget>)>;

  // What the overlay reads of the system; tests give their own.
  struct Sources {
    std::function<std::vector<Display>()> displays;
    // Where the primary display's corner lies in the space Qt places windows in.
    std::function<QPointF()> desktopOrigin = [] { return QPointF(0, 0); };
    std::function<std::vector<WindowSnapshot>()> windowSnapshots;
    std::function<std::optional<QPointF>()> pointer;
    // The pointer's places on the root in pixels with the fraction Qt drops, for the
    // events of one time; none leaves the views with Qt's places.
    std::function<std::vector<QPointF>(unsigned long time)> exactPointer;
    // A picture of one whole display, taken before any overlay window shows.
    std::function<std::optional<QImage>(const Display&)> pictureOf;
    std::function<bool()> compositingManagerRuns;
    // Makes the finder of window parts; none finds nothing, so whole windows are offered.
    std::function<std::unique_ptr<ElementLocator>()> locator;
    // Holds pointer and keyboard for the key overlay window while open.
    bool grabsInput = true;

    static Sources live();
  };

  SelectionOverlay(HotkeyCenter& hotkeys, SettingsStore& settings, Sources sources = Sources::live());
  ~SelectionOverlay();
  SelectionOverlay(const SelectionOverlay&) = delete;
  SelectionOverlay& operator=(const SelectionOverlay&) = delete;

  // frozenPictures and windows are given for a delayed capture (the screen as it was
  // when it froze); otherwise both are read now. Ignored while a selection is open.
  void beginSelection(std::optional<std::map<std::uint32_t, QImage>> frozenPictures,
                      std::optional<std::vector<WindowSnapshot>> windows, Completion completion);
  // Closes the open selection and hands the answer over; nothing when none is open.
  void endSelection(std::optional<CaptureTarget> answer);

  // True when the application may read the screen; otherwise asks, tells the user
  // the way and answers false.
  static bool ensureScreenRecordingPermission();

  // Told the pictures of the displays, by display id, that a selection took as it opened, before
  // any of its windows showed: what the screen showed then.
  std::function<void(const std::map<std::uint32_t, QImage>&)> onPicturesTaken;

  // Whether the last selection showed the displays' stills in place of the live screen (no
  // compositing manager, or a delayed capture's frozen screens): then they are what the user chose on.
  bool showedStills() const { return showedStills_; }

  bool isOpen() const { return !windows_.empty(); }
  const std::vector<OverlayView*>& views() const { return views_; }
  std::vector<QWidget*> windows() const;
  // The window that takes the keys: the one under the pointer, else the first.
  QWidget* keyWindow() const;
  bool holdsInput() const;

  // What the overlay's three keys do.
  void chooseDisplayUnderPointer();
  void chooseKeyWindowsDisplay();
  void toggleMagnifier();

private:
  void registerKeys();
  OverlayWindow* spareWindowFor(const QRectF& frame, bool translucent);
  void dropSpareWindows();
  void focusKeyboardOn(OverlayWindow* window);

  HotkeyCenter& hotkeys_;
  SettingsStore& settings_;
  Sources sources_;
  std::unique_ptr<ElementLocator> locator_;
  std::vector<QPointer<OverlayWindow>> windows_;
  // The last selection's windows, hidden, for a selection soon after on the same screens.
  std::vector<QPointer<OverlayWindow>> spareWindows_;
  QTimer spareWindowsTimer_;
  std::vector<OverlayView*> views_;
  std::vector<Display> displays_;
  Completion completion_;
  QPointer<QWidget> previousActiveWindow_;
  QPointer<OverlayWindow> keyWindow_;
  std::unique_ptr<VorellPlatform::InputGrab> grab_;
  std::vector<std::unique_ptr<VorellPlatform::PagePreparation>> firstFrames_;
  bool showedStills_ = false;
  std::shared_ptr<bool> alive_;
};

}  // namespace Vorell
