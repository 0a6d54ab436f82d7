#pragma once

#include "VorellCore/Welcome/WelcomeFilmPicture.h"

#include <array>
#include <vector>

// The marks of the film's two pictures and of the photos taken of them, in picture coordinates
// (y upwards). The pictures are built once, on first use, and shared unchanged; safe to read from
// any thread.
namespace Vorell::WelcomeFilm::Markings {

// The chrome of an empty window of the size: the window, three title-bar buttons and the title.
std::vector<Mark> window(double width, double height);

// A presentation window, 500 × 320: a slide with a bar chart and a ring, three photo cards.
const Picture& meeting();
// A table window, 500 × 320: a tool bar, a header and six rows, one of them flagged.
const Picture& audit();

inline constexpr int flaggedRow = 2;
inline constexpr QRectF highlight{12, 132, 476, 28};
// The lower-left corner of the 26 × 26 badge.
inline constexpr QPointF badgeOrigin{465, 99};
inline constexpr QPointF arrowTip{366, 148};
inline constexpr double arrowWidth = 4.5;
// From the badge's centre to 16 points short of the tip.
std::array<QPointF, 2> arrowLine();
std::array<QPointF, 3> arrowHead();
// A figure one, drawn as a polyline around the badge's centre.
std::array<QPointF, 3> badgeFigure();
// A pink disc with a white figure one, as a 26 × 26 picture of its own.
const Picture& badge();
// What annotates the audit picture in its photo: highlight, arrow and badge.
const std::vector<Mark>& auditNotes();

// The parts of the pictures the photos take.
inline constexpr QRectF slideArea{18, 58, 324, 224};
inline constexpr QRectF auditArea{6, 70, 488, 150};

// A photo: the photographed area with a white frame, 10 points on the left, right and top and
// 28 at the bottom.
const Picture& photo(Photo which);
QSizeF photoSize(Photo which);

}  // namespace Vorell::WelcomeFilm::Markings
