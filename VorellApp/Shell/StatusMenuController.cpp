#include "VorellApp/Shell/StatusMenuController.h"

#include "VorellApp/Interface/SymbolImage.h"
#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Base/Product.h"
#include "VorellCore/Placement/CommandPanelPlacement.h"
#include "VorellPlatform/Display/TrayBackground.h"
#include "VorellPlatform/Display/WindowActivation.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace Vorell {

namespace {

// A click on the tray icon that closed the panel must not open it again at once.
constexpr double reopenPauseSeconds = 0.25;

constexpr std::uint32_t escapeKey = 53;

// The window Qt embeds in an XEmbed tray; none under a StatusNotifierItem host.
QWidget* xembedIconWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QSystemTrayIconSys")) return widget;
  }
  return nullptr;
}

// Drawn for the tray's own background where it can be read (an XEmbed tray), else for the
// desktop's light or dark, which a StatusNotifierItem host's panel follows.
PanelShade trayShade() {
  if (QWidget* icon = xembedIconWindow(); icon && icon->testAttribute(Qt::WA_WState_Created)) {
    if (const auto dark = VorellPlatform::trayBackgroundIsDark(static_cast<std::uintptr_t>(icon->winId()))) {
      return *dark ? PanelShade::dark : PanelShade::light;
    }
  }
  return desktopAppearance().dark ? PanelShade::dark : PanelShade::light;
}

double pixelRatio() {
  return qApp ? std::max(qApp->devicePixelRatio(), 1.0) : 1.0;
}

QIcon iconFrom(const std::function<QImage(int size, double ratio)>& draw) {
  QIcon icon;
  const double ratio = pixelRatio();
  for (int size : StatusMenuController::iconSizes) {
    QImage image = draw(size, ratio);
    if (image.isNull()) continue;
    image.setDevicePixelRatio(ratio);
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace

QIcon StatusMenuController::statusImage(PanelShade shade) {
  return iconFrom([shade](int size, double ratio) { return Vorell::statusIcon(0, size, shade, ratio); });
}

QIcon StatusMenuController::countdownImage(int seconds, PanelShade shade) {
  return iconFrom(
      [seconds, shade](int size, double ratio) { return Vorell::countdownIcon(seconds, size, shade, ratio); });
}

QIcon StatusMenuController::recordingImage() {
  return iconFrom([](int size, double ratio) -> QImage {
    // The recording mark keeps its red on any tray: it is coloured, not a template.
    const double side = 17.0 * size / 20.0;
    auto symbol = symbolImage("vorell.rec", side, 1, 13.0 * size / 20.0, ratio);
    if (!symbol) return {};
    QImage mark = tintedSymbol(*symbol, failureColor().current());
    mark.setDevicePixelRatio(static_cast<double>(mark.width()) / side);
    mark.setText(QStringLiteral("Description"), QString::fromUtf8(Product::name));
    return redrawnImage(mark, size, ratio).value_or(QImage());
  });
}

StatusMenuController::StatusMenuController(CaptureStore& store, SettingsStore& settings, HotkeyCenter& hotkeys,
                                           std::function<void(Command)> onCommand, CommandPanel::OpenCallback onOpen,
                                           std::function<void()> onQuit)
    : hotkeys_(hotkeys),
      panel_(
          std::make_unique<CommandPanel>(store, settings, std::move(onCommand), std::move(onOpen), std::move(onQuit))) {
  tray_.setObjectName(QStringLiteral("statusItem"));
  tray_.setToolTip(QString::fromUtf8(Product::name));
  showPicture();
  connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) toggle();
  });
  // The panel never holds the keyboard, so Escape is taken from the session while it shows.
  QPointer<StatusMenuController> controller(this);
  panel_->onShownChanged = [controller](bool shown) {
    if (!controller) return;
    if (!shown) {
      controller->hotkeys_.unregister(HotkeyCenter::Identifier::panelCancel);
      return;
    }
    controller->hotkeys_.registerHotkey(escapeKey, {}, HotkeyCenter::Identifier::panelCancel, [controller] {
      if (controller) controller->panel_->close();
    });
  };
  tray_.show();
  // Only now is there an embedded icon window to look around.
  showPicture();
  // Qt drops a press on the embedded icon while a dialog blocks it; it is seen first here.
  pressesWhileBlocked_ = std::make_unique<VorellPlatform::WindowPressFilter>(
      [] {
        QWidget* icon = QApplication::activeModalWidget() ? xembedIconWindow() : nullptr;
        return icon && icon->testAttribute(Qt::WA_WState_Created) ? static_cast<std::uintptr_t>(icon->winId())
                                                                  : std::uintptr_t{0};
      },
      [] { return bringDialogForward(); });
}

StatusMenuController::~StatusMenuController() {
  hotkeys_.unregister(HotkeyCenter::Identifier::panelCancel);
}

bool StatusMenuController::bringDialogForward() {
  QWidget* dialog = QApplication::activeModalWidget();
  if (!dialog) return false;
  dialog->raise();
  dialog->activateWindow();
  // Asked as a pager asks, so that focus-stealing prevention lets it through.
  if (QWindow* window = dialog->windowHandle()) VorellPlatform::requestWindowActivation(window);
  return true;
}

void StatusMenuController::toggle() {
  if (bringDialogForward()) {
    panel_->close();
    return;
  }
  if (panel_->isOpen()) {
    panel_->close();
    return;
  }
  if (panel_->clock() - panel_->closedAt() <= reopenPauseSeconds) return;
  panel_->open(iconFrame());
}

QRectF StatusMenuController::iconFrame() const {
  // The icon was just clicked, so it lies under the pointer. An XEmbed icon reports its
  // place inside the tray rather than on the screen, and a StatusNotifierItem none at
  // all; then the icon's size is centred on the pointer.
  // Qt's StatusNotifierItem does not pass on the point its host's Activate call names; the
  // pointer is where that click was.
  const QPointF pointer(QCursor::pos());
  const QRectF frame(tray_.geometry());
  if (frame.isValid() && frame.contains(pointer)) return frame;
  const QSizeF size = frame.isValid() && !frame.isEmpty() ? frame.size() : QSizeF(1, 1);
  const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  return clickedIconFrame(pointer, size, screen ? QRectF(screen->availableGeometry()) : QRectF());
}

void StatusMenuController::setRecording(bool isRecording) {
  const bool changed = panel_->isRecording != isRecording;
  panel_->isRecording = isRecording;
  if (changed) {
    ++stateRefreshes_;
    panel_->refreshButtons();
  }
  showPicture();
}

void StatusMenuController::setCountdown(std::optional<int> seconds) {
  const bool changed = panel_->countdown != seconds;
  panel_->countdown = seconds;
  countdown_ = seconds;
  if (changed) {
    ++stateRefreshes_;
    panel_->refreshButtons();
  }
  showPicture();
}

void StatusMenuController::followAppearance() {
  showPicture();
}

bool StatusMenuController::eventFilter(QObject* watched, QEvent* event) {
  // The tray's background shows once it has embedded the icon, and may change after: each
  // time the icon is drawn the background is looked at again, and the icon redrawn for it.
  if (event->type() == QEvent::Paint && watched == xembedIconWindow()) {
    QPointer<StatusMenuController> controller(this);
    QTimer::singleShot(0, this, [controller] {
      if (controller && trayShade() != controller->shownShade_) controller->showPicture();
    });
  }
  return false;
}

void StatusMenuController::showPicture() {
  if (QWidget* icon = xembedIconWindow(); icon && !watchedIcon_) {
    watchedIcon_ = icon;
    icon->installEventFilter(this);
  }
  shownShade_ = trayShade();
  if (panel_->isRecording) {
    picture_ = Picture::recording;
    tray_.setIcon(recordingImage());
  } else if (countdown_) {
    picture_ = Picture::countdown;
    tray_.setIcon(countdownImage(*countdown_, shownShade_));
  } else {
    picture_ = Picture::status;
    tray_.setIcon(statusImage(shownShade_));
  }
}

}  // namespace Vorell
