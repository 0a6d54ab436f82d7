#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <map>

namespace VorellTest {

// A full 1080p screen of interface text, for the reading benchmarks: two columns of 28 lines of 17-pixel words.
struct Page {
  QImage image;
  QStringList words;
};

inline const Page& textPage() {
  static const Page made = [] {
    const QStringList vocabulary =
        QStringLiteral(
            "capture window screen text editor library settings record video folder picture share copy paste select "
            "area language button panel sidebar list content open close save export import quick brown fox jumps")
            .split(u' ');
    QRandomGenerator random(7);
    Page result{QImage(1920, 1080, QImage::Format_RGB32), {}};
    result.image.fill(QColor(248, 248, 248));
    QPainter painter(&result.image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(17);
    painter.setFont(font);
    painter.setPen(QColor(25, 25, 25));
    for (int column = 0; column < 2; ++column) {
      for (int line = 0; line < 28; ++line) {
        QStringList words;
        const int count = 8 + random.bounded(6);
        for (int index = 0; index < count; ++index) words << vocabulary[random.bounded(vocabulary.size())];
        painter.drawText(20 + column * 960, 40 + line * 36, words.join(u' '));
        result.words << words;
      }
    }
    return result;
  }();
  return made;
}

// How many of the page's words were read, each word counted at most as often as it is there.
inline double wordsFound(const QString& text) {
  std::map<QString, int> wanted;
  for (const auto& word : textPage().words) ++wanted[word];
  int found = 0;
  for (const auto& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
    if (auto it = wanted.find(word); it != wanted.end() && it->second > 0) {
      --it->second;
      ++found;
    }
  }
  return double(found) / double(textPage().words.size());
}

}  // namespace VorellTest
