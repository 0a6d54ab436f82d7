#pragma once

#include "VorellCore/Marks/PictureGeometry.h"
#include "VorellCore/Marks/RGBAColor.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <QStringList>

namespace Vorell::TextLayout {

// The bold face of text marks and step numbers. One face is loaded from its file so that
// a text mark measures the same on every machine; when it cannot be loaded, the bold
// default sans-serif face stands in.
QFont markFont(double size);
// The family name of the pinned face, empty when it could not be loaded.
QString pinnedFamily();
// A device of 72 dots per inch, on which one font point is one picture point.
const QImage& pointDevice();

// The lines of a text: any line or paragraph break starts a new one.
QStringList lines(const QString& text);

// A text set as the editor's text box sets it: lines one under the other from the top, and a
// glyph the face lacks taken from another face, whose own ascent and descent make its line
// taller. `outlines` holds the glyphs' outlines only when asked for.
struct SetText {
  QPainterPath outlines;
  double width = 0;
  double height = 0;
};
SetText setText(const QString& text, double fontSize, bool withOutlines);

// The box of a text mark: its lines as laid out with no width limit, rounded up to whole
// points. An empty text measures as one space.
PictureSize textSize(const QString& text, double fontSize);

}  // namespace Vorell::TextLayout
