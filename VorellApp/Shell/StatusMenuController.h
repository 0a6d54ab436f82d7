#pragma once

#include "VorellApp/Shell/CommandPanel.h"
#include "VorellCore/Icons/BrandImages.h"
#include "VorellPlatform/Display/WindowPressFilter.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>

namespace Vorell {

class HotkeyCenter;

// The application's permanent handle: its icon in the desktop's tray (a
// StatusNotifierItem where the desktop offers a watcher, else the XEmbed tray) and the
// command panel a click on it opens. The icon also shows the state: the mark, the red
// recording mark, or the seconds left of a delayed capture.
class StatusMenuController : public QObject {
  Q_OBJECT

public:
  // What the icon shows now.
  enum class Picture { status, recording, countdown };

  StatusMenuController(CaptureStore& store, SettingsStore& settings, HotkeyCenter& hotkeys,
                       std::function<void(Command)> onCommand, CommandPanel::OpenCallback onOpen,
                       std::function<void()> onQuit);
  ~StatusMenuController() override;

  // A click on the icon: brings a dialog that waits for an answer forward, else closes an open
  // panel, else opens it unless it closed a moment ago.
  void toggle();
  void setRecording(bool isRecording);
  void setCountdown(std::optional<int> seconds);

  CommandPanel& panel() { return *panel_; }
  QSystemTrayIcon& trayIcon() { return tray_; }
  Picture picture() const { return picture_; }
  // The desktop turned light or dark: the icon is drawn again for it.
  void followAppearance();
  // The shade the icon was last drawn for: the XEmbed tray's own background's where it can be
  // read, else the desktop's.
  PanelShade shownShade() const { return shownShade_; }
  // How many times the panel's buttons were brought up to date by a state change.
  int stateRefreshes() const { return stateRefreshes_; }

  // The icons as drawn for a tray of that shade, at the usual tray sizes.
  static QIcon statusImage(PanelShade shade);
  static QIcon recordingImage();
  static QIcon countdownImage(int seconds, PanelShade shade);
  static constexpr std::array<int, 5> iconSizes{16, 20, 22, 24, 32};

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void showPicture();
  // While a dialog waits for an answer the rest of the program is shut to clicks, and the
  // panel's commands could not be used: a click on the icon brings that dialog forward instead.
  static bool bringDialogForward();
  // The frame the panel hangs from: the icon's, or a point at the pointer when the
  // tray does not tell where the icon is.
  QRectF iconFrame() const;

  HotkeyCenter& hotkeys_;
  QSystemTrayIcon tray_;
  std::unique_ptr<CommandPanel> panel_;
  Picture picture_ = Picture::status;
  PanelShade shownShade_ = PanelShade::light;
  std::optional<int> countdown_;
  int stateRefreshes_ = 0;
  std::unique_ptr<VorellPlatform::WindowPressFilter> pressesWhileBlocked_;
  QPointer<QWidget> watchedIcon_;
};

}  // namespace Vorell
