#include "VorellApp/Recording/RecordingFrameOverlay.h"

#include "VorellApp/Recording/RecordingFrameView.h"
#include "VorellCore/Interface/OwnPanels.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace Vorell {

namespace {

// Past the window manager, as the selection's windows are: a managed window that takes no focus
// is put below the active one, and a full-screen program's window would hide the frame.
constexpr Qt::WindowFlags frameWindowFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                             Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint |
                                             Qt::WindowDoesNotAcceptFocus;

}  // namespace

RecordingFrameOverlay::RecordingFrameOverlay(QScreen* screen, const QRectF& area, bool translucent,
                                             const std::optional<QImage>& still)
    : window_(std::make_unique<QWidget>(nullptr, frameWindowFlags)) {
  QWidget* window = window_.get();
  window->setObjectName(QStringLiteral("recordingFrameWindow"));
  window->setWindowTitle(QStringLiteral("Vorell recording frame"));
  window->setAttribute(Qt::WA_ShowWithoutActivating, true);
  window->setAttribute(Qt::WA_TranslucentBackground, translucent);
  window->setAttribute(Qt::WA_NoSystemBackground, true);
  window->setFocusPolicy(Qt::NoFocus);
  const QRect frame = screen != nullptr ? screen->geometry() : QRect(0, 0, 1, 1);
  window->setGeometry(frame);
  view_ = new RecordingFrameView(frame.size(), area, translucent, window);
  if (still && !translucent) view_->setStill(*still);
  // Made now, unseen, on the screen it covers, so that it can be registered and shaped.
  if (screen != nullptr) window->setScreen(screen);
  window->winId();
  registerOwnPanel(window->windowHandle());
  view_->setAdjustable(true);
  view_->layoutFrameLayers();
  view_->rebuildCursor();
  refreshShape();
}

RecordingFrameOverlay::~RecordingFrameOverlay() = default;

void RecordingFrameOverlay::setTakesMouse(bool takes) {
  if (takesMouse_ == takes) return;
  takesMouse_ = takes;
  // Told to the window system alone: changing the widget's own flags would make a new window.
  const Qt::WindowFlags flags = takes ? frameWindowFlags : frameWindowFlags | Qt::WindowTransparentForInput;
  window_->overrideWindowFlags(flags);
  if (QWindow* handle = window_->windowHandle()) handle->setFlags(flags);
}

void RecordingFrameOverlay::refreshShape() {
  if (view_->isTranslucent()) return;
  if (view_->showsStill() && view_->isAdjustable()) {
    window_->clearMask();
  } else {
    window_->setMask(view_->shownWithoutStill());
  }
}

void RecordingFrameOverlay::bringToFront() {
  window_->show();
  window_->raise();
}

void RecordingFrameOverlay::takeOffScreen() {
  window_->hide();
}

}  // namespace Vorell
