#include "VorellApp/Capture/QuickMarkupWindows.h"

#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Interface/OwnPanels.h"
#include "VorellCore/Placement/PlacementScreens.h"

#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace Vorell {

namespace {

// The window manager keeps the sheet's windows above the others, so the notices and hover tips
// that open later still come above them.
constexpr Qt::WindowFlags sheetWindowFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint;
constexpr Qt::WindowFlags passiveWindowFlags = sheetWindowFlags | Qt::WindowDoesNotAcceptFocus;
constexpr double shadeAlpha = 0.35;
constexpr double frameWidth = 2;

// One screen dimmed: the live screen through a compositor, else a picture of it taken
// before the sheet showed, painted under the same dimming.
// A shade also draws the outline's rim: a window manager may keep a screen-sized shade above
// the frame window (openbox does), and the rim must show either way.
class ShadeWindow final : public QWidget {
public:
  ShadeWindow(const QRectF& geometry, std::optional<QImage> picture, bool translucent, const QRect& outline)
      : QWidget(nullptr, passiveWindowFlags), picture_(std::move(picture)), outline_(outline) {
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setAttribute(Qt::WA_NoSystemBackground, translucent);
    setGeometry(geometry.toAlignedRect());
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (picture_) painter.drawImage(rect(), *picture_);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, shadeAlpha));
    painter.fillRect(outline_.translated(-geometry().topLeft()), captureOutlineColor().current());
  }

private:
  std::optional<QImage> picture_;
  QRect outline_;
};

// The outline around the picture; the canvas window covers all but its rim.
class FrameWindow final : public QWidget {
public:
  FrameWindow() : QWidget(nullptr, passiveWindowFlags | Qt::WindowTransparentForInput) {
    setAttribute(Qt::WA_ShowWithoutActivating, true);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), captureOutlineColor().current());
  }
};

}  // namespace

QuickMarkupWindows::QuickMarkupWindows(const QRectF& place) : place_(place) {}

QuickMarkupWindows::~QuickMarkupWindows() {
  for (const auto& window : windows_) delete window.data();
}

void QuickMarkupWindows::build(CanvasView* canvas, bool translucent,
                               const std::function<std::optional<QImage>(const QRectF&)>& pictureOfScreen,
                               const std::function<QWidget*()>& makeToolbar) {
  const PlacementScreens space = currentPlacementScreens();
  // Every screen is pictured before the first shade shows, so no picture holds a shade.
  std::vector<std::optional<QImage>> pictures;
  for (const QtScreen& screen : space.screens()) {
    pictures.push_back(!translucent && pictureOfScreen ? pictureOfScreen(screen.geometry) : std::nullopt);
  }
  const QRect outline = outlineOnScreens();
  for (std::size_t index = 0; index < space.screens().size(); ++index) {
    auto* shade = new ShadeWindow(space.screens()[index].geometry, std::move(pictures[index]), translucent, outline);
    shade->setObjectName(QStringLiteral("quickMarkupShade-%1").arg(index));
    shade->show();
    registerOwnPanel(shade->windowHandle());
    windows_.emplace_back(shade);
  }

  auto* frame = new FrameWindow;
  frame->setObjectName(QStringLiteral("quickMarkupFrame"));
  frame->setGeometry(outline);
  frame->show();
  registerOwnPanel(frame->windowHandle());
  windows_.emplace_back(frame);

  auto* window = new QWidget(nullptr, sheetWindowFlags);
  window->setObjectName(QStringLiteral("quickMarkupCanvasWindow"));
  window->setGeometry(space.fromPlacement(place_).toAlignedRect());
  canvas->setParent(window);
  canvas->setGeometry(0, 0, window->width(), window->height());
  canvas->show();
  window->setFocusProxy(canvas);
  QWidget* toolbar = makeToolbar();
  windows_.emplace_back(window);
  windows_.emplace_back(toolbar);
}

void QuickMarkupWindows::show(CanvasView* canvas, const std::function<void()>& comeForward) {
  QWidget* window = canvasWindow();
  QWidget* toolbar = toolbarWindow();
  window->show();
  window->raise();
  // The canvas window is the last one shown, so coming forward gives it the keyboard.
  if (comeForward) comeForward();
  window->activateWindow();
  canvas->setFocus(Qt::OtherFocusReason);
  // The window manager raises the sheet it activates; a bar inside the picture's edge (a whole
  // screen) stays above it only as the sheet's own transient window.
  toolbar->winId();
  toolbar->windowHandle()->setTransientParent(window->windowHandle());
  toolbar->show();
  toolbar->raise();
}

QRect QuickMarkupWindows::outlineOnScreens() const {
  const QRectF outline = place_.adjusted(-frameWidth, -frameWidth, frameWidth, frameWidth);
  return currentPlacementScreens().fromPlacement(outline).toAlignedRect();
}

std::vector<QWidget*> QuickMarkupWindows::all() const {
  std::vector<QWidget*> result;
  for (const auto& window : windows_) {
    if (window) result.push_back(window.data());
  }
  return result;
}

QWidget* QuickMarkupWindows::toolbarWindow() const {
  return windows_.size() >= 2 ? windows_.back().data() : nullptr;
}

QWidget* QuickMarkupWindows::canvasWindow() const {
  return windows_.size() >= 2 ? windows_[windows_.size() - 2].data() : nullptr;
}

std::vector<QPointer<QWidget>> QuickMarkupWindows::visible() const {
  std::vector<QPointer<QWidget>> shown;
  for (const auto& window : windows_) {
    if (window && window->isVisible()) shown.push_back(window);
  }
  return shown;
}

void QuickMarkupWindows::takeOffScreen() {
  for (const auto& window : windows_) {
    if (window) window->hide();
  }
}

void QuickMarkupWindows::showAgain(const std::vector<QPointer<QWidget>>& windows, CanvasView* canvas) {
  QWidget* window = canvasWindow();
  for (const auto& each : windows) {
    if (each) each->show();
  }
  const bool canvasShown =
      std::any_of(windows.begin(), windows.end(), [&](const auto& each) { return each.data() == window; });
  if (canvasShown && window != nullptr) {
    window->raise();
    window->activateWindow();
    canvas->setFocus(Qt::OtherFocusReason);
    if (QWidget* toolbar = toolbarWindow(); toolbar != nullptr && toolbar->isVisible()) toolbar->raise();
  }
}

}  // namespace Vorell
