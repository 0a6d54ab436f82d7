#pragma once

#include "VorellCore/Welcome/WelcomeFilmPicture.h"

#include <QImage>
#include <QSizeF>

#include <vector>

class QPainter;

namespace Vorell {

// Draws the film's marks in order onto a painter whose coordinates are the picture's own
// (y upwards): fills and strokes in each mark's ink, a clipped mark's inner marks inside its
// rounded rectangle.
void drawFilmMarks(QPainter& painter, const std::vector<WelcomeFilm::Mark>& marks);

// The marks drawn into a transparent bitmap of the size in points at the scale (pixels per
// point, rounded up), upright as a picture is shown, its pixel ratio the scale. A null image when
// either side comes to no pixel.
QImage renderFilmMarks(const std::vector<WelcomeFilm::Mark>& marks, const QSizeF& size, double scale);

}  // namespace Vorell
