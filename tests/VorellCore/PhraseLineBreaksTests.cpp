/*
 * Checks where a line of interface text may end and how Japanese phrases are held together. Each
 * row gives a text and the pieces it should fall into. The test cuts the text at the offsets it is
 * given and compares the pieces, then checks that the kept form differs from the text only by word
 * joiners inside those pieces.
 */
#include "VorellCore/Phrases/PhraseLineBreaks.h"

#include "tests/Support/CaseName.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace Vorell;

namespace {

// The pieces must add up to the whole text, spaces and stops included, because the number of
// joiners is worked out from both lengths.
struct LineBreakCase {
  const char* name;
  InterfaceLanguage language;
  QString text;
  // The text cut where a line may end.
  QStringList pieces;
};

// Offsets must ascend and finish with the length of the text, since anything after the last offset
// is dropped. For "ab cd", the offsets 3 and 5 give "ab " and "cd", while 3 alone would lose "cd".
QStringList cutAt(const QString& text, const std::vector<qsizetype>& offsets) {
  QStringList pieces;
  qsizetype start = 0;
  for (qsizetype offset : offsets) {
    pieces.push_back(text.mid(start, offset - start));
    start = offset;
  }
  return pieces;
}

class PhraseLineBreaks : public ::testing::TestWithParam<LineBreakCase> {};

TEST_P(PhraseLineBreaks, EndLinesOnlyBetweenPhrasesInJapanese) {
  const LineBreakCase& row = GetParam();

  const QStringList pieces = cutAt(row.text, lineBreakOffsets(row.text, row.language));
  const QString kept = keptInPhrases(row.text, row.language);

  EXPECT_EQ(pieces, row.pieces);
  EXPECT_EQ(QString(kept).remove(QChar(wordJoiner)), row.text);
  // A joiner between every two letters of a piece, and none between pieces.
  const qsizetype joiners = row.language == InterfaceLanguage::japanese ? row.text.size() - row.pieces.size() : 0;
  // A piece of n letters holds n - 1 joiners. The Japanese headline has 22 letters in 4 pieces, so
  // 18 joiners; other languages get none.
  EXPECT_EQ(kept.count(QChar(wordJoiner)), joiners);
  for (const QString& piece : row.pieces) {
    QString joined;
    // Puts a joiner before every letter but the first, which is how the piece must stand in the
    // kept text. Together with the exact count above, finding every piece leaves no joiner over
    // for the places between them.
    for (QChar letter : piece) joined += joined.isEmpty() ? QString(letter) : QString(QChar(wordJoiner)) + letter;
    if (row.language == InterfaceLanguage::japanese) EXPECT_TRUE(kept.contains(joined)) << piece.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PhraseLineBreaks,
    ::testing::Values(LineBreakCase{"japaneseHeadline",
                                    InterfaceLanguage::japanese,
                                    QStringLiteral("キャプチャして、マークアップして、録画する。"),
                                    {QStringLiteral("キャプチャして、"), QStringLiteral("マークアップして、"),
                                     QStringLiteral("録画"), QStringLiteral("する。")}},
                      // No line begins with a small kana, a long mark or a full stop.
                      LineBreakCase{"japaneseSmallKanaAndStops",
                                    InterfaceLanguage::japanese,
                                    QStringLiteral("ショートカットを押すか、システムトレイを使ってください。"),
                                    {QStringLiteral("ショートカットを"), QStringLiteral("押すか、"),
                                     QStringLiteral("システムトレイを"), QStringLiteral("使って"),
                                     QStringLiteral("くだ"), QStringLiteral("さい。")}},
                      LineBreakCase{"englishAtSpaces",
                                    InterfaceLanguage::english,
                                    QStringLiteral("Capture it. Mark it up."),
                                    {QStringLiteral("Capture "), QStringLiteral("it. "), QStringLiteral("Mark "),
                                     QStringLiteral("it "), QStringLiteral("up.")}}),
    VorellTest::CaseName());

}  // namespace
