#include "VorellCore/Marks/TextLayout.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace Vorell::TextLayout {

namespace {

constexpr const char* pinnedFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

}  // namespace

// A device of 72 dots per inch makes one font point one picture point, whatever the screen.
const QImage& pointDevice() {
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32);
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
  font.setPointSizeF(size > 0 ? size : 1);
  // Hinting would make advances depend on the machine's font settings.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(true);
  return font;
}

QStringList lines(const QString& text) {
  QString normalised = text;
  normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalised.replace(QChar(u'\r'), QChar(u'\n'));
  normalised.replace(QChar(0x2028), QChar(u'\n'));
  normalised.replace(QChar(0x2029), QChar(u'\n'));
  return normalised.split(QChar(u'\n'));
}

PictureSize textSize(const QString& text, double fontSize) {
  const QString measured = text.isEmpty() ? QStringLiteral(" ") : text;
  const QFontMetricsF metrics(markFont(fontSize), &pointDevice());
  const QStringList lines = TextLayout::lines(measured);
  double width = 0;
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  const double height = metrics.height() + metrics.lineSpacing() * static_cast<double>(lines.size() - 1);
  return {std::ceil(width), std::ceil(height)};
}

}  // namespace Vorell::TextLayout
