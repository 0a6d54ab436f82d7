#include "VorellCore/Phrases/Phrasebook.h"

#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Phrases/TranslationTables.h"
#include "VorellCore/Base/Product.h"

#include <gtest/gtest.h>

#include "tests/Support/CaseName.h"

#include <set>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

int placeholderCount(std::string_view text) {
  int count = 0;
  for (auto at = text.find("%@"); at != std::string_view::npos; at = text.find("%@", at + 2)) ++count;
  return count;
}

struct LanguageCase {
  const char* name;
  InterfaceLanguage language;
};

class TranslationTableTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(TranslationTableTest, HoldsEveryKeyOnceInOrderWithItsPlaceholders) {
  const auto keys = TranslationKeys::all();
  const auto table = translationTable(GetParam().language);

  ASSERT_EQ(table.size(), keys.size());
  for (size_t index = 0; index < keys.size(); ++index) {
    const auto& entry = table[index];
    ASSERT_EQ(entry.english, keys[index]) << "row " << index;
    EXPECT_EQ(placeholderCount(entry.translation), placeholderCount(entry.english)) << entry.english;
    EXPECT_FALSE(entry.translation.empty()) << entry.english;
    EXPECT_EQ(entry.translation.find(TranslationKeys::websiteMarker) != std::string_view::npos,
              entry.english.find(TranslationKeys::websiteMarker) != std::string_view::npos)
        << entry.english;
    // Pieces appended to a name keep their leading space, or open with a full-width bracket.
    if (entry.english.starts_with(' ')) {
      EXPECT_TRUE(entry.translation.starts_with(' ') || entry.translation.starts_with("（")) << entry.english;
    } else {
      EXPECT_FALSE(entry.translation.starts_with(' ')) << entry.english;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslationTableTest,
                         ::testing::Values(LanguageCase{"japanese", InterfaceLanguage::japanese},
                                           LanguageCase{"korean", InterfaceLanguage::korean},
                                           LanguageCase{"german", InterfaceLanguage::german},
                                           LanguageCase{"french", InterfaceLanguage::french},
                                           LanguageCase{"spanish", InterfaceLanguage::spanish}),
                         VorellTest::CaseName{});

TEST(TranslationKeysTest, KeysAreDistinctAndTheChineseAndEnglishLanguagesHaveNoTable) {
  const auto keys = TranslationKeys::all();
  std::set<std::string_view> distinct(keys.begin(), keys.end());

  EXPECT_EQ(distinct.size(), keys.size());
  EXPECT_EQ(keys.size(), 531u);
  EXPECT_TRUE(translationTable(InterfaceLanguage::english).empty());
  EXPECT_TRUE(translationTable(InterfaceLanguage::traditionalChinese).empty());
  EXPECT_TRUE(translationTable(InterfaceLanguage::simplifiedChinese).empty());
}

struct TellingRow {
  const char* name;
  InterfaceLanguage language;
  const char* english;
  const char* translation;
};

class TellingRowTest : public ::testing::TestWithParam<TellingRow> {};

TEST_P(TellingRowTest, TableHoldsTheGivenTranslation) {
  const auto& row = GetParam();

  const auto& table = builtTranslationTable(row.language);

  ASSERT_TRUE(table.contains(row.english));
  EXPECT_EQ(table.at(row.english), row.translation);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TellingRowTest,
    ::testing::Values(
        TellingRow{"japaneseComma", InterfaceLanguage::japanese, ", ", "、"},
        TellingRow{"koreanComma", InterfaceLanguage::korean, ", ", ", "},
        TellingRow{"japaneseDelay", InterfaceLanguage::japanese, "Capture an image in %@ seconds",
                   "%@ 秒後に画像をキャプチャ"},
        TellingRow{"koreanDelay", InterfaceLanguage::korean, "Capture an image in %@ seconds", "%@초 후 이미지 캡처"},
        TellingRow{"germanDelay", InterfaceLanguage::german, "Capture an image in %@ seconds",
                   "Bild in %@ Sekunden aufnehmen"},
        TellingRow{"spanishDelay", InterfaceLanguage::spanish, "Capture an image in %@ seconds",
                   "Capturar una imagen en %@ segundos"},
        TellingRow{"japaneseChosen", InterfaceLanguage::japanese, "%@ s chosen of %@ s", "%@ 秒を選択（全体 %@ 秒）"},
        TellingRow{"koreanChosen", InterfaceLanguage::korean, "%@ s chosen of %@ s", "%@초 선택 (전체 %@초)"},
        TellingRow{"frenchChosen", InterfaceLanguage::french, "%@ s chosen of %@ s", "%@ s choisies sur %@ s"},
        TellingRow{"germanShortcutTaken", InterfaceLanguage::german, "%@ is already the shortcut for “%@”",
                   "%@ ist bereits der Kurzbefehl für „%@“"},
        TellingRow{"frenchShortcutTaken", InterfaceLanguage::french, "%@ is already the shortcut for “%@”",
                   "%@ est déjà le raccourci de « %@ »"},
        TellingRow{"spanishShortcutTaken", InterfaceLanguage::spanish, "%@ is already the shortcut for “%@”",
                   "%@ ya es el atajo de «%@»"},
        TellingRow{"koreanFolder", InterfaceLanguage::korean, "Cannot open the captures folder: %@",
                   "캡처 폴더를 열 수 없습니다: %@"},
        TellingRow{"spanishFolder", InterfaceLanguage::spanish, "Cannot open the captures folder: %@",
                   "No se puede abrir la carpeta de capturas: %@"},
        TellingRow{"japaneseCannotOpen", InterfaceLanguage::japanese, "Cannot open %@: %@", "%@ を開けません：%@"},
        TellingRow{"germanCannotOpen", InterfaceLanguage::german, "Cannot open %@: %@",
                   "%@ lässt sich nicht öffnen: %@"},
        TellingRow{"frenchCannotOpen", InterfaceLanguage::french, "Cannot open %@: %@", "Impossible d’ouvrir %@ : %@"},
        TellingRow{"japaneseActualSize", InterfaceLanguage::japanese, "Actual Size　Ctrl+0", "実際のサイズ　Ctrl+0"}),
    VorellTest::CaseName{});

TEST(TranslationTableTest, ActualSizeKeepsItsKeyHintAfterTheIdeographicSpace) {
  for (InterfaceLanguage language : {InterfaceLanguage::japanese, InterfaceLanguage::korean, InterfaceLanguage::german,
                                     InterfaceLanguage::french, InterfaceLanguage::spanish}) {
    const auto& table = builtTranslationTable(language);
    EXPECT_TRUE(table.at("Actual Size　Ctrl+0").ends_with("　Ctrl+0")) << language.code();
    EXPECT_TRUE(table.at("Zoom to Fit　Ctrl+Shift+0").ends_with("　Ctrl+Shift+0")) << language.code();
  }
}

TEST(TranslationTableTest, TheWebsiteKeysNameTheProductsAddress) {
  const auto site = Product::displayText(Product::website());
  const std::string english = "Looks on " + site + " for a newer version now";

  EXPECT_TRUE(builtTranslationTable(InterfaceLanguage::german).contains(english));
  EXPECT_NE(phrase("", english, InterfaceLanguage::german), english);
  EXPECT_NE(phrase("", english, InterfaceLanguage::german).find(site), std::string::npos);
}

TEST(PhrasebookTest, TemplateOrderPutsMoreFixedTextFirstThenTheLaterText) {
  EXPECT_TRUE(Phrasebook::templateOrder("Cannot open the captures folder: %@", "Cannot open %@: %@"));
  EXPECT_FALSE(Phrasebook::templateOrder("Cannot open %@: %@", "Cannot open the captures folder: %@"));
  // Equal weight: "b %@" weighs as much as "a %@"; the text that sorts later comes first.
  EXPECT_TRUE(Phrasebook::templateOrder("b %@", "a %@"));
  EXPECT_FALSE(Phrasebook::templateOrder("a %@", "b %@"));
  // "abcdef %@" weighs 9 - 2 = 7 and "ab %@ c" weighs 7 - 2 = 5.
  EXPECT_TRUE(Phrasebook::templateOrder("abcdef %@", "ab %@ c"));
  // Characters, not bytes: two Japanese characters weigh less than four ASCII ones.
  EXPECT_TRUE(Phrasebook::templateOrder("abcd%@", "開け%@"));
  EXPECT_FALSE(Phrasebook::templateOrder("開け%@", "abcd%@"));
}

struct FillCase {
  const char* name;
  const char* translation;
  std::vector<QString> values;
  const char* expected;
};

class FillTemplateTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillTemplateTest, PutsValuesAtTheirMarkers) {
  const auto& row = GetParam();

  EXPECT_EQ(Phrasebook::fillTemplate(QString::fromUtf8(row.translation), row.values), QString::fromUtf8(row.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, FillTemplateTest,
                         ::testing::Values(FillCase{"sequential", "%@ von %@", {"1", "2"}, "1 von 2"},
                                           FillCase{"positionalSwapped", "%2$@ before %1$@", {"a", "b"}, "b before a"},
                                           FillCase{"positionalKeepsSequence", "%2$@ %@ %@", {"a", "b"}, "b a b"},
                                           FillCase{"positionalOutOfRange", "[%3$@][%0$@]", {"a", "b"}, "[][]"},
                                           FillCase{"signedPosition", "%+1$@", {"a"}, "a"},
                                           FillCase{"beyondValues", "%@ %@ %@", {"a"}, "a  "},
                                           FillCase{"percentStays", "100% sure %d", {}, "100% sure %d"},
                                           FillCase{"positionNotANumber", "%x$@ and %$@", {"a"}, "%x$@ and %$@"},
                                           FillCase{"trailingPercent", "50%", {}, "50%"},
                                           FillCase{"valueWithPercent", "%@!", {"%@"}, "%@!"}),
                         VorellTest::CaseName{});

Phrasebook smallBook() {
  return Phrasebook({{"Cannot open the captures folder: %@", "Dossier : %@"},
                     {"Cannot open %@: %@", "Ouvrir %@ / %@"},
                     {"The screen freezes in 5 seconds. Open the menu now", "Cinq secondes"},
                     {"The screen freezes in %@ seconds. Open the menu now", "%@ secondes"},
                     {"Saved as %@", "Enregistré : %@"},
                     {"Broken %@ (", "never used"},
                     {"Copy", "Copier"}});
}

struct LookupCase {
  const char* name;
  const char* english;
  std::optional<std::string> expected;
};

class PhrasebookLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(PhrasebookLookupTest, AnswersWholeTextsAndTemplates) {
  auto book = smallBook();

  EXPECT_EQ(book.lookup(GetParam().english), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhrasebookLookupTest,
    ::testing::Values(
        LookupCase{"whole", "Copy", "Copier"},
        LookupCase{"moreFixedTextWins", "Cannot open the captures folder: /home/a/Captures",
                   "Dossier : /home/a/Captures"},
        LookupCase{"firstValueEndsAtFirstSeparator", "Cannot open x: y: z", "Ouvrir x / y: z"},
        LookupCase{"wholeEntryBeforeTemplate", "The screen freezes in 5 seconds. Open the menu now", "Cinq secondes"},
        LookupCase{"templateForOtherNumbers", "The screen freezes in 3 seconds. Open the menu now", "3 secondes"},
        LookupCase{"valueSpansLines", "Saved as two\nlines", "Enregistré : two\nlines"},
        LookupCase{"emptyValue", "Saved as ", "Enregistré : "},
        LookupCase{"regexCharactersInTemplateAreLiteral", "Broken x (", "never used"},
        LookupCase{"caseSensitive", "saved as x", std::nullopt}, LookupCase{"unknown", "Paste", std::nullopt},
        LookupCase{"nothingAround", "Saved as x and more", "Enregistré : x and more"},
        LookupCase{"prefixOnlyDoesNotMatch", "Saved a x", std::nullopt}),
    VorellTest::CaseName{});

TEST(PhrasebookTest, AnswersAnUnknownTextFromItsCacheTheSecondTime) {
  auto book = smallBook();

  EXPECT_EQ(book.lookup("Nothing fits"), std::nullopt);
  EXPECT_EQ(book.lookup("Nothing fits"), std::nullopt);
  book.lookup("Copy");

  EXPECT_EQ(book.templateRuns(), 1u);
  EXPECT_EQ(book.cachedAnswers(), 1u);
}

TEST(PhrasebookTest, EmptiesItsCacheWhenANewAnswerFindsItPastTwoThousand) {
  auto book = smallBook();

  for (int index = 0; index <= 2000; ++index) book.lookup("Saved as " + std::to_string(index));
  EXPECT_EQ(book.cachedAnswers(), 2001u);
  book.lookup("Saved as 0");
  EXPECT_EQ(book.cachedAnswers(), 2001u);
  book.lookup("Saved as new");

  EXPECT_EQ(book.cachedAnswers(), 1u);
  EXPECT_EQ(book.lookup("Saved as new"), "Enregistré : new");
}

TEST(PhrasebookTest, LeavesOutATemplateThatDoesNotCompile) {
  EXPECT_TRUE(Phrasebook::compileTemplate("Broken %@ (").has_value());
  EXPECT_TRUE(Phrasebook::compileTemplate("a.b %@").has_value());
  EXPECT_FALSE(Phrasebook::compileTemplate("a.b %@")->match("axb c").hasMatch());
}

}  // namespace
