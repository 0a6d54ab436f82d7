/*
 * Lays text out line by line with Qt and reports its size and, on request, its glyph outlines. The
 * font comes from one file loaded on first use and is measured against a fixed-resolution image
 * rather than a screen. Measuring and outlining share one layout routine, so a measured box
 * matches the outlines drawn for the same text and size.
 */
#include "VorellCore/Marks/TextLayout.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace Vorell::TextLayout {

namespace {

constexpr const char* pinnedFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

}  // namespace

// A device of 72 dots per inch makes one font point one picture point, whatever the screen.
const QImage& pointDevice() {
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32);
    // Qt stores resolution per metre: 72 / 0.0254 is about 2834.6, rounded to 2835.
    const int dotsPerMeter = static_cast<int>(std::lround(72 / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
  }();
  return device;
}

QString pinnedFamily() {
  static QString family;
  static std::once_flag loaded;
  // The load is tried once per process, even with several threads calling. A failure leaves the
  // family empty for good, and the font then falls back to sans-serif.
  std::call_once(loaded, [] {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(pinnedFontFile));
    if (id < 0) return;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty()) family = families.first();
  });
  return family;
}

QFont markFont(double size) {
  const QString family = pinnedFamily();
  QFont font(family.isEmpty() ? QStringLiteral("sans-serif") : family);
  font.setWeight(QFont::Bold);
  // Zero, negative and NaN sizes all fail the comparison and become 1, since Qt does not accept a
  // point size that is not positive.
  font.setPointSizeF(size > 0 ? size : 1);
  // Hinting would make advances depend on the machine's font settings.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(true);
  return font;
}

QStringList lines(const QString& text) {
  QString normalised = text;
  // The pair must go first: replacing a lone carriage return earlier would turn one Windows line
  // break into two and add an empty line.
  normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalised.replace(QChar(u'\r'), QChar(u'\n'));
  normalised.replace(QChar(0x2028), QChar(u'\n'));
  normalised.replace(QChar(0x2029), QChar(u'\n'));
  // Empty parts are kept, so a text ending in a break yields a last empty line.
  return normalised.split(QChar(u'\n'));
}

SetText setText(const QString& text, double fontSize, bool withOutlines) {
  SetText set;
  const QFont font(markFont(fontSize), &pointDevice());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  for (const QString& line : lines(text)) {
    QTextLayout layout(line, font, const_cast<QImage*>(&pointDevice()));
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine laid = layout.createLine();
    if (laid.isValid()) {
      // The width is practically unlimited, so the natural width read below is that of the whole
      // line.
      laid.setLineWidth(std::numeric_limits<float>::max());
      // The height summed so far is this line's top. Glyph positions include it, so the outlines
      // need no further shift.
      laid.setPosition(QPointF(0, set.height));
    }
    layout.endLayout();
    if (!laid.isValid()) continue;
    set.width = std::max(set.width, laid.naturalTextWidth());
    set.height += laid.height();
    if (!withOutlines) continue;
    // Each glyph where the layout put it, from the face it was taken from.
    for (const QGlyphRun& run : layout.glyphRuns()) {
      const QRawFont face = run.rawFont();
      const QList<quint32> glyphs = run.glyphIndexes();
      const QList<QPointF> positions = run.positions();
      for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
        set.outlines.addPath(face.pathForGlyph(glyphs[i]).translated(positions[i]));
      }
    }
  }
  return set;
}

PictureSize textSize(const QString& text, double fontSize) {
  const QString measured = text.isEmpty() ? QStringLiteral(" ") : text;
  const SetText set = setText(measured, fontSize, false);
  // Rounding happens once on the totals, so fractions do not build up from line to line.
  return {std::ceil(set.width), std::ceil(set.height)};
}

}  // namespace Vorell::TextLayout
