#pragma once

#include "VorellCore/Marks/PictureGeometry.h"
#include "VorellCore/Marks/SharedAnnotation.h"

#include <QImage>

#include <optional>
#include <vector>

class QPainter;

namespace Vorell::AnnotationRenderer {

// The picture with its marks drawn in list order and the crop applied last, as one
// premultiplied ARGB bitmap of the picture's pixels. Everything is drawn by Qt's software
// rasteriser with the pinned font as outlines, so every machine gives the same pixels.
// A null image when the bitmap cannot be made, the scale is unusable or the crop leaves
// nothing. Keeps no state: safe on any thread.
QImage render(const QImage& picture, const std::vector<SharedAnnotation>& marks, const std::optional<PictureRect>& crop,
              double scale);

// Draws the marks into a painter whose coordinates are already picture points with y
// downwards. `pixelated` is the hiding copy of the picture for blur marks, or none; width
// and height are the picture's size in points.
// With `within` (picture points), marks that draw nothing inside it are left out.
void drawAnnotations(const std::vector<SharedAnnotation>& marks, QPainter& painter, const QImage* pixelated,
                     double width, double height, const std::optional<PictureRect>& within = std::nullopt);
// One mark, a step showing `stepNumber`.
void drawAnnotation(const Annotation& mark, int stepNumber, QPainter& painter, const QImage* pixelated, double width,
                    double height);

// Everything a mark may colour, in picture points: its bounds grown by its line, arrow heads,
// badge ring and smoothed edges.
PictureRect drawnBounds(const Annotation& mark);

// The picture in cells of 12 points (never under 8 pixels), each cell the average of the
// picture's pixels under it; cells start at the left and bottom edges. Null on failure.
QImage pixelated(const QImage& picture, double scale);

// The hiding marks alone, each made a block of the mean colour of the picture under it: a text
// reader takes a blur's cells, or a block's hard edges beside a line, for characters. Marks
// wholly outside the picture are left out.
std::vector<SharedAnnotation> flatHidingMarks(const QImage& picture, const std::vector<SharedAnnotation>& marks,
                                              double scale);

// The picture scaled to fill (0, 0, width, height) of a y-down painter.
void drawImageScaled(const QImage& image, QPainter& painter, double width, double height);

// The size of a pixellation cell in pixels at a scale.
double cellSize(double scale);

}  // namespace Vorell::AnnotationRenderer
