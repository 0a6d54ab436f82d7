#include "VorellApp/Interface/StandardTexts.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <string>

using namespace Vorell;

namespace {

QString lookInLabel() {
  return QCoreApplication::translate("QFileDialog", "Look in:");
}

class StandardTextsTest : public testing::TestWithParam<InterfaceLanguage> {
protected:
  void TearDown() override { useStandardTexts(InterfaceLanguage::english); }
};

// A file panel opened after a change of language speaks the new one, and English again after it.
TEST_P(StandardTextsTest, TheFilePanelsWordsFollowTheLanguageBothWays) {
  const InterfaceLanguage language = GetParam();

  useStandardTexts(language);
  const QString shown = lookInLabel();
  useStandardTexts(InterfaceLanguage::english);

  if (language == InterfaceLanguage::english) {
    EXPECT_EQ(shown, QStringLiteral("Look in:"));
  } else {
    EXPECT_NE(shown, QStringLiteral("Look in:")) << language.code();
    EXPECT_FALSE(shown.isEmpty());
  }
  EXPECT_EQ(lookInLabel(), QStringLiteral("Look in:"));
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, StandardTextsTest, testing::ValuesIn(InterfaceLanguage::allCases()),
                         [](const testing::TestParamInfo<InterfaceLanguage>& info) {
                           std::string name = info.param.code();
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
