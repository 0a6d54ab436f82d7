#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Phrases/TranslationTables.h"

#include <gtest/gtest.h>

#include "tests/Support/PhraseValues.h"

#include <QLabel>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Vorell;

// On a real display text is laid out in fractional pixels, so widths rounded to whole pixels
// fall short; these run where the fonts are those of the desktop.
namespace {

// The lines the text engine breaks the label's text into at a width, in fractional pixels as
// it draws them; an unlimited width gives the text's own width.
struct Lines {
  int count = 0;
  double widest = 0;
};

Lines linesAt(const QLabel& label, double width) {
  QTextLayout layout(label.text(), label.font());
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  Lines lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    ++lines.count;
    lines.widest = std::max(lines.widest, line.naturalTextWidth());
  }
  layout.endLayout();
  return lines;
}

class NoticeOneLineTest : public ::testing::TestWithParam<InterfaceLanguage::Value> {};

TEST_P(NoticeOneLineTest, EveryTextThatFitsTheLineWidthStaysOnOneLine) {
  std::vector<std::string> wrapped;

  for (const auto key : TranslationKeys::all()) {
    const auto english = VorellTest::withValues(TranslationKeys::filled(key), "7");
    if (english.find('\n') != std::string::npos) continue;
    std::unique_ptr<QWidget> content(buildNoticeContent(
        QString::fromStdString(phrase("", english, InterfaceLanguage(GetParam()))), NoticeKind::success));
    const auto* label = content->findChild<QLabel*>(QStringLiteral("noticeText"));
    ASSERT_NE(label, nullptr);
    if (linesAt(*label, 1e6).widest > 480) continue;

    if (linesAt(*label, label->width()).count > 1) wrapped.push_back(label->text().toStdString());
  }

  EXPECT_EQ(wrapped, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Languages, NoticeOneLineTest,
                         ::testing::Values(InterfaceLanguage::english, InterfaceLanguage::japanese,
                                           InterfaceLanguage::korean, InterfaceLanguage::german,
                                           InterfaceLanguage::french, InterfaceLanguage::spanish),
                         [](const ::testing::TestParamInfo<InterfaceLanguage::Value>& row) {
                           return InterfaceLanguage(row.param).code();
                         });

}  // namespace
