#pragma once

#include <QRectF>

#include <array>
#include <optional>
#include <string_view>

namespace Vorell {

// Which modifier makes the editor's scroll wheel zoom.
enum class WheelZoom { alt, ctrl, always };

std::string_view rawValue(WheelZoom zoom);
std::optional<WheelZoom> wheelZoomFromRaw(std::string_view raw);
inline constexpr std::array<WheelZoom, 3> allWheelZooms{WheelZoom::alt, WheelZoom::ctrl, WheelZoom::always};

// Whether a scroll event zooms under the mode; a trackpad gesture is a scroll
// with precise deltas and a scroll or momentum phase.
bool wheelZooms(WheelZoom mode, bool altHeld, bool ctrlHeld, bool shiftHeld, bool trackpadGesture);

// Zoom arithmetic of the zoomable views; 1 is 100 %.
namespace ZoomScale {
inline constexpr double minimum = 0.05;
inline constexpr double maximum = 8;
inline constexpr std::array<double, 15> steps{0.05, 0.1, 0.25, 0.33, 0.5, 0.67, 0.75, 1, 1.25, 1.5, 2, 3, 4, 6, 8};
// The editor wheel's zoom steps in percent.
inline constexpr std::array<int, 4> wheelSteps{5, 10, 15, 25};
inline constexpr int defaultWheelStep = 10;

double clamp(double scale);
// The next step above or below; a scale within 1 % of a step counts as that step.
double stepUp(double scale);
double stepDown(double scale);
// One scroll event: twelve units of precise delta make one step, a wheel notch is
// one step whatever its size; a negative delta zooms in.
double afterWheel(bool precise, int stepPercent, double scale, double delta);
// The scale at which the content fits the view with the margin on every side;
// small content stays at 100 % unless enlarging is allowed.
double fitScale(bool enlarges, double contentWidth, double contentHeight, double viewWidth, double viewHeight,
                double margin);
// The largest rectangle of the aspect (width / height) inside the inset container,
// centred, widened to whole points.
QRectF fitRect(double aspect, const QRectF& container, double inset);
// Position 0…1 of a logarithmic zoom slider and its inverse.
double sliderPosition(double scale);
double scaleAtSliderPosition(double position);
}  // namespace ZoomScale

}  // namespace Vorell
