/*
 * Checks the translation tables and the book that looks texts up in them. The table tests walk the
 * keys and each language's rows side by side, so order, markers and leading spaces are held to the
 * same rules in every translated language, and a few chosen rows fix the exact wording. The book
 * tests use a small book of their own: a text is first sought as a whole entry, then among the
 * templates, whose values are carried into the translation. Answers from templates, including the
 * answer that nothing fits, are cached, and the last tests count runs and cached answers to show
 * when that happens.
 */
#include "VorellCore/Phrases/Phrasebook.h"

#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Phrases/TranslationTables.h"
#include "VorellCore/Base/Product.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include "tests/Support/CaseName.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

// The numbers of the values a text takes, in the order they stand.
std::vector<int> markers(std::string_view text) {
  std::vector<int> numbers;
  // Takes all digits after a percent sign as one number, so "%2 before %1" gives 2 and 1, and a
  // percent sign without digits gives nothing. The length is passed because a string view need not
  // end in a null.
  auto found = QRegularExpression(QStringLiteral("%(\\d+)")).globalMatch(QString::fromUtf8(text.data(), text.size()));
  while (found.hasNext()) numbers.push_back(found.next().captured(1).toInt());
  return numbers;
}

struct LanguageCase {
  const char* name;
  InterfaceLanguage language;
};

class TranslationTableTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(TranslationTableTest, HoldsEveryKeyOnceInOrderWithItsPlaceholders) {
  const auto keys = TranslationKeys::all();
  const auto table = translationTable(GetParam().language);

  // Must stop the test on failure: the loop takes its range from the keys and would read past the
  // end of a shorter table.
  ASSERT_EQ(table.size(), keys.size());
  for (size_t index = 0; index < keys.size(); ++index) {
    const auto& entry = table[index];
    // Stops at the first row out of step, since every later row would then be compared with the
    // wrong key.
    ASSERT_EQ(entry.english, keys[index]) << "row " << index;
    // The English numbers its values in order; the translation takes each of them once.
    const auto english = markers(entry.english);
    auto translated = markers(entry.translation);
    for (size_t value = 0; value < english.size(); ++value) {
      EXPECT_EQ(english[value], static_cast<int>(value + 1)) << entry.english;
    }
    // A translation may change the order of its values, so the numbers are sorted before
    // comparing. 2 and 1 become 1 and 2 and pass; a value that is missing or used twice still
    // fails.
    std::sort(translated.begin(), translated.end());
    EXPECT_EQ(translated, english) << entry.english;
    EXPECT_FALSE(entry.translation.empty()) << entry.english;
    // Compares two yes-or-no answers: the marker stands in both texts or in neither.
    EXPECT_EQ(entry.translation.find(TranslationKeys::websiteMarker) != std::string_view::npos,
              entry.english.find(TranslationKeys::websiteMarker) != std::string_view::npos)
        << entry.english;
    // Pieces appended to a name keep their leading space, or open with a full-width bracket.
    if (entry.english.starts_with(' ')) {
      EXPECT_TRUE(entry.translation.starts_with(' ') || entry.translation.starts_with("（")) << entry.english;
    } else {
      // The reverse also holds: a translation may not bring a leading space that the English
      // lacks.
      EXPECT_FALSE(entry.translation.starts_with(' ')) << entry.english;
    }
  }
}

// Only languages with a table belong here. English and the two Chinese ones have empty tables and
// would fail the size check.
INSTANTIATE_TEST_SUITE_P(Languages, TranslationTableTest,
                         ::testing::Values(LanguageCase{"japanese", InterfaceLanguage::japanese},
                                           LanguageCase{"korean", InterfaceLanguage::korean},
                                           LanguageCase{"german", InterfaceLanguage::german},
                                           LanguageCase{"french", InterfaceLanguage::french},
                                           LanguageCase{"spanish", InterfaceLanguage::spanish}),
                         VorellTest::CaseName{});

TEST(TranslationKeysTest, KeysAreDistinctAndTheChineseAndEnglishLanguagesHaveNoTable) {
  const auto keys = TranslationKeys::all();
  // A set drops duplicates, so equal sizes mean that no key is listed twice.
  std::set<std::string_view> distinct(keys.begin(), keys.end());

  EXPECT_EQ(distinct.size(), keys.size());
  // A fixed count, to be changed along with the list whenever a key is added or removed.
  EXPECT_EQ(keys.size(), 558u);
  EXPECT_TRUE(translationTable(InterfaceLanguage::english).empty());
  EXPECT_TRUE(translationTable(InterfaceLanguage::traditionalChinese).empty());
  EXPECT_TRUE(translationTable(InterfaceLanguage::simplifiedChinese).empty());
}

// One row of a table with its exact wording. The chosen rows show what differs between languages:
// the order of two values, the space after a number, the quotation marks and the space before a
// French colon.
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

  // Ends the test on a missing key, so that at is not called for a text the table lacks.
  ASSERT_TRUE(table.contains(row.english));
  EXPECT_EQ(table.at(row.english), row.translation);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TellingRowTest,
    ::testing::Values(
        TellingRow{"japaneseComma", InterfaceLanguage::japanese, ", ", "、"},
        TellingRow{"koreanComma", InterfaceLanguage::korean, ", ", ", "},
        TellingRow{"japaneseDelay", InterfaceLanguage::japanese, "Capture an image in %1 seconds",
                   "%1 秒後に画像をキャプチャ"},
        TellingRow{"koreanDelay", InterfaceLanguage::korean, "Capture an image in %1 seconds", "%1초 후 이미지 캡처"},
        TellingRow{"germanDelay", InterfaceLanguage::german, "Capture an image in %1 seconds",
                   "Bild in %1 Sekunden aufnehmen"},
        TellingRow{"spanishDelay", InterfaceLanguage::spanish, "Capture an image in %1 seconds",
                   "Capturar una imagen en %1 segundos"},
        TellingRow{"japaneseChosen", InterfaceLanguage::japanese, "%1 s chosen of %2 s", "%1 秒を選択（全体 %2 秒）"},
        TellingRow{"koreanChosen", InterfaceLanguage::korean, "%1 s chosen of %2 s", "%1초 선택 (전체 %2초)"},
        TellingRow{"frenchChosen", InterfaceLanguage::french, "%1 s chosen of %2 s", "%1 s choisies sur %2 s"},
        TellingRow{"germanShortcutTaken", InterfaceLanguage::german, "%1 is already the shortcut for “%2”",
                   "%1 ist bereits der Kurzbefehl für „%2“"},
        TellingRow{"frenchShortcutTaken", InterfaceLanguage::french, "%1 is already the shortcut for “%2”",
                   "%1 est déjà le raccourci de « %2 »"},
        TellingRow{"spanishShortcutTaken", InterfaceLanguage::spanish, "%1 is already the shortcut for “%2”",
                   "%1 ya es el atajo de «%2»"},
        TellingRow{"koreanFolder", InterfaceLanguage::korean, "Cannot open the captures folder: %1",
                   "캡처 폴더를 열 수 없습니다: %1"},
        TellingRow{"spanishFolder", InterfaceLanguage::spanish, "Cannot open the captures folder: %1",
                   "No se puede abrir la carpeta de capturas: %1"},
        TellingRow{"japaneseCannotOpen", InterfaceLanguage::japanese, "Cannot open %1: %2", "%1 を開けません：%2"},
        TellingRow{"germanCannotOpen", InterfaceLanguage::german, "Cannot open %1: %2",
                   "%1 lässt sich nicht öffnen: %2"},
        TellingRow{"frenchCannotOpen", InterfaceLanguage::french, "Cannot open %1: %2", "Impossible d’ouvrir %1 : %2"},
        TellingRow{"japaneseActualSize", InterfaceLanguage::japanese, "Actual Size　Ctrl+0", "実際のサイズ　Ctrl+0"}),
    VorellTest::CaseName{});

TEST(TranslationTableTest, ActualSizeKeepsItsKeyHintAfterTheIdeographicSpace) {
  for (InterfaceLanguage language : {InterfaceLanguage::japanese, InterfaceLanguage::korean, InterfaceLanguage::german,
                                     InterfaceLanguage::french, InterfaceLanguage::spanish}) {
    const auto& table = builtTranslationTable(language);
    // The full-width space is part of the ending, so a translation that parts the hint from the
    // words with an ordinary space fails too.
    EXPECT_TRUE(table.at("Actual Size　Ctrl+0").ends_with("　Ctrl+0")) << language.code();
    EXPECT_TRUE(table.at("Zoom to Fit　Ctrl+Shift+0").ends_with("　Ctrl+Shift+0")) << language.code();
  }
}

TEST(TranslationTableTest, TheWebsiteKeysNameTheProductsAddress) {
  // The address comes from the product itself, so the key is put together here as it must stand in
  // the built table, with the address in place of any marker.
  const auto site = Product::displayText(Product::website());
  const std::string english = "Looks on " + site + " for a newer version now";

  EXPECT_TRUE(builtTranslationTable(InterfaceLanguage::german).contains(english));
  // A text without a translation comes back in English, so a different answer shows that the
  // German entry was found.
  EXPECT_NE(phrase("", english, InterfaceLanguage::german), english);
  EXPECT_NE(phrase("", english, InterfaceLanguage::german).find(site), std::string::npos);
}

// The order decides which template is tried first when several fit. The folder text has 33 fixed
// characters against 14 in "Cannot open %1: %2", so it goes first. Each pair asked both ways must
// give opposite answers, as a sort needs.
TEST(PhrasebookTest, TemplateOrderPutsMoreFixedTextFirstThenTheLaterText) {
  EXPECT_TRUE(Phrasebook::templateOrder("Cannot open the captures folder: %1", "Cannot open %1: %2"));
  EXPECT_FALSE(Phrasebook::templateOrder("Cannot open %1: %2", "Cannot open the captures folder: %1"));
  // Equal weight: "b %1" weighs as much as "a %1"; the text that sorts later comes first.
  EXPECT_TRUE(Phrasebook::templateOrder("b %1", "a %1"));
  EXPECT_FALSE(Phrasebook::templateOrder("a %1", "b %1"));
  // "abcdef %1" weighs 9 - 2 = 7 and "ab %1 c" weighs 7 - 2 = 5.
  EXPECT_TRUE(Phrasebook::templateOrder("abcdef %1", "ab %1 c"));
  // Characters, not bytes: two Japanese characters weigh less than four ASCII ones.
  EXPECT_TRUE(Phrasebook::templateOrder("abcd%1", "開け%1"));
  EXPECT_FALSE(Phrasebook::templateOrder("開け%1", "abcd%1"));
}

// The first value belongs to %1, the second to %2, and so on.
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

// A marker whose number has no value, be it 0, too high or too long for an integer, leaves nothing
// behind: "%1 %2 %3" with one value gives that value and two spaces. A percent sign without digits
// is ordinary text and stays. Inserted values are not searched again, so a value of "%1" comes out
// as it went in.
INSTANTIATE_TEST_SUITE_P(Cases, FillTemplateTest,
                         ::testing::Values(FillCase{"inOrder", "%1 von %2", {"1", "2"}, "1 von 2"},
                                           FillCase{"swapped", "%2 before %1", {"a", "b"}, "b before a"},
                                           FillCase{"repeated", "%2 %1 %2", {"a", "b"}, "b a b"},
                                           FillCase{"outOfRange", "[%3][%0]", {"a", "b"}, "[][]"},
                                           FillCase{"numberTooLong", "[%99999999999999999999999]", {"a"}, "[]"},
                                           FillCase{"beyondValues", "%1 %2 %3", {"a"}, "a  "},
                                           FillCase{"percentStays", "100% sure %d", {}, "100% sure %d"},
                                           FillCase{"notANumber", "%x and %$", {"a"}, "%x and %$"},
                                           FillCase{"trailingPercent", "50%", {}, "50%"},
                                           FillCase{"valueWithMarker", "%1!", {"%1"}, "%1!"}),
                         VorellTest::CaseName{});

// Holds texts that compete on purpose: two templates that both fit a folder message, and a whole
// entry for 5 seconds beside the template for any number. The open bracket in one template has a
// meaning in regular expressions and must be taken literally. Each call builds a new book, so
// tests start with an empty cache.
Phrasebook smallBook() {
  return Phrasebook({{"Cannot open the captures folder: %1", "Dossier : %1"},
                     {"Cannot open %1: %2", "Ouvrir %1 / %2"},
                     {"The screen freezes in 5 seconds. Open the menu now", "Cinq secondes"},
                     {"The screen freezes in %1 seconds. Open the menu now", "%1 secondes"},
                     {"Saved as %1", "Enregistré : %1"},
                     {"Broken %1 (", "never used"},
                     {"Copy", "Copier"}});
}

// An expected value of nullopt means that neither a whole entry nor a template fits.
struct LookupCase {
  const char* name;
  const char* english;
  std::optional<std::string> expected;
};

class PhrasebookLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(PhrasebookLookupTest, AnswersWholeTextsAndTemplates) {
  // Not const, because a lookup may add to the book's cache.
  auto book = smallBook();

  EXPECT_EQ(book.lookup(GetParam().english), GetParam().expected);
}

// A template has to fit the text from start to end. In "Cannot open x: y: z" the first value stops
// at the first separator, giving "x" and "y: z". The last value runs to the end, so it may span
// lines, hold further words or be empty.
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
  // The same question again must not run the templates, so the absence of an answer has to be
  // cached like any other.
  EXPECT_EQ(book.lookup("Nothing fits"), std::nullopt);
  // A whole entry is answered without trying a template and without taking a place in the cache,
  // so both counts below stay at 1.
  book.lookup("Copy");

  EXPECT_EQ(book.templateRuns(), 1u);
  EXPECT_EQ(book.cachedAnswers(), 1u);
}

TEST(PhrasebookTest, EmptiesItsCacheWhenANewAnswerFindsItPastTwoThousand) {
  auto book = smallBook();

  // Counts from 0 to 2000 inclusive, which makes 2001 different texts. The last one finds exactly
  // 2000 answers, which is not yet past the limit, and is added.
  for (int index = 0; index <= 2000; ++index) book.lookup("Saved as " + std::to_string(index));
  EXPECT_EQ(book.cachedAnswers(), 2001u);
  // Already cached, so nothing is added and the full cache is left alone.
  book.lookup("Saved as 0");
  EXPECT_EQ(book.cachedAnswers(), 2001u);
  // A new answer finds 2001 in the cache, empties it and is then stored itself, which leaves 1.
  book.lookup("Saved as new");

  EXPECT_EQ(book.cachedAnswers(), 1u);
  EXPECT_EQ(book.lookup("Saved as new"), "Enregistré : new");
}

TEST(PhrasebookTest, LeavesOutATemplateThatDoesNotCompile) {
  EXPECT_TRUE(Phrasebook::compileTemplate("Broken %1 (").has_value());
  EXPECT_TRUE(Phrasebook::compileTemplate("a.b %1").has_value());
  // The dot stands for itself. Read as a pattern it would fit any character, and "axb c" would
  // match.
  EXPECT_FALSE(Phrasebook::compileTemplate("a.b %1")->match("axb c").hasMatch());
}

}  // namespace
