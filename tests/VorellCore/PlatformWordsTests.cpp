/*
 * Checks that text shown on this desktop carries no names, commands or key symbols from the other
 * one. phrase() picks the text for a language from a Traditional Chinese or an English source; the
 * sweeps hold its result against a list of foreign patterns, and the English-based one also
 * against what PlatformWords::commandWords and apply give for the same text. Smaller tables then
 * test the parts one by one: key symbols, whole-word replacement, commands recognised by their
 * English, and notices that have to mention X11.
 */
#include "VorellCore/Phrases/PlatformWords.h"

#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Phrases/TranslationTables.h"

#include <gtest/gtest.h>

#include "tests/Support/CaseName.h"

#include <QRegularExpression>

#include <optional>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

// What no shown text may contain: names of parts this desktop does not have, and key symbols
// that are not printed on a PC keyboard.
std::vector<QRegularExpression> foreignWords(InterfaceLanguage language) {
  // These apply to every language and are case-sensitive. The word boundaries keep "Macro" from
  // counting as "Mac"; patterns without them also hit inside longer words, so "Finders" counts.
  std::vector<QRegularExpression> words{
      QRegularExpression(QStringLiteral("Finder")),       QRegularExpression(QStringLiteral("\\bMac\\b")),
      QRegularExpression(QStringLiteral("macOS")),        QRegularExpression(QStringLiteral("\\bDock\\b")),
      QRegularExpression(QStringLiteral("[⌘⌥⌃⇧]")),       QRegularExpression(QStringLiteral("System Settings")),
      QRegularExpression(QStringLiteral("Liquid Glass")), QRegularExpression(QStringLiteral("Retina"))};
  // Named keys as symbols, a menu bar at the top of the screen, login items and a privacy page.
  words.emplace_back(QStringLiteral("[⎋↩⌫⇥⌦⏎]"));
  words.emplace_back(QStringLiteral("(?i)menu.bar|login item|Privacy & Security"));
  // Then the other desktop's words for menus and common commands.
  if (language == InterfaceLanguage::french) {
    // (?i) takes effect from where it stands and through the alternatives after it: "Réglages
    // Système" needs its capitals, while the rest matches in either case.
    words.emplace_back(
        QStringLiteral("Réglages Système|(?i)barre des menus|élément d’ouverture|Confidentialité et sécurité"));
    // Capitals matter here: "Réglages" as a title is a hit, while "réglages" inside a sentence
    // passes.
    words.emplace_back(QStringLiteral("Présentation|Réglages"));
  }
  if (language == InterfaceLanguage::spanish) {
    words.emplace_back(QStringLiteral("Ajustes del Sistema|barra de menús|ítem de inicio|Privacidad y seguridad"));
    words.emplace_back(QStringLiteral("Visualización|Edición|Ajustes"));
  }
  if (language == InterfaceLanguage::german) {
    words.emplace_back(QStringLiteral("Menüleiste|Anmeldeobjekt|Datenschutz & Sicherheit"));
    // Without word boundaries, compounds such as "Darstellungsgröße" are hits too. The last word
    // alone ignores case.
    words.emplace_back(QStringLiteral("Ablage|Darstellung|Einsetzen|Sichern unter|(?i)widerrufen"));
  }
  if (language == InterfaceLanguage::japanese) {
    words.emplace_back(QStringLiteral("メニューバー|ログイン項目|プライバシーとセキュリティ"));
    // ウインドウ is spelled with a full-size イ here; ウィンドウ with the small one passes.
    words.emplace_back(QStringLiteral("ウインドウ|ペースト|しまう|別名で保存"));
  }
  if (language == InterfaceLanguage::korean) {
    words.emplace_back(QStringLiteral("메뉴 막대|로그인 항목|개인정보 보호 및 보안"));
    words.emplace_back(QStringLiteral("윈도우|오려두기|실행 복귀|복사하기"));
  }
  if (language == InterfaceLanguage::traditionalChinese)
    words.emplace_back(QStringLiteral("選單列|登入項目|隱私權與安全性"));
  if (language == InterfaceLanguage::simplifiedChinese) {
    // Lists the usual Simplified terms and also the Traditional ones written in Simplified
    // characters, such as 菜单栏 and 选单列, so a text converted character by character but not reworded
    // is caught as well.
    words.emplace_back(QStringLiteral("访达|程序坞|菜单栏|选单列|登录项目|登入项目|隐私权与安全性|隐私与安全性"));
  }
  return words;
}

// Returns the patterns found and not a yes or no, so a failed comparison with the empty list shows
// which word got through. They come in the order of foreignWords, which is built anew for each
// call.
std::vector<std::string> foreignWordsIn(const std::string& text, InterfaceLanguage language) {
  std::vector<std::string> hits;
  const auto shown = QString::fromStdString(text);
  for (const auto& word : foreignWords(language)) {
    if (word.match(shown).hasMatch()) hits.push_back(word.pattern().toStdString());
  }
  return hits;
}

// A text filled in as the caller would: each value is a shortcut, as many are.
std::string filledIn(std::string_view text) {
  auto filled = TranslationKeys::filled(text);
  // Each search starts at the value just put in; that value holds no %@, so the loop moves on and
  // ends once no marker is left.
  for (auto at = filled.find("%@"); at != std::string::npos; at = filled.find("%@", at)) {
    // The value carries three modifier symbols, so a shortcut put into a text has to be reworded
    // along with the text itself.
    filled.replace(at, 2, "⌃⌥⌘A");
  }
  return filled;
}

struct LanguageCase {
  const char* name;
  InterfaceLanguage language;
};

// Runs for the languages whose texts are looked up by their English; the two Chinese ones start
// from a Traditional text and have their own suite below.
class PlatformWordsSweepTest : public ::testing::TestWithParam<LanguageCase> {};

// keys and table go together by index: table[index] belongs to keys[index]. The pattern check
// stands on its own, while the comparisons take their expected value from PlatformWords. They test
// that phrase() found the right text and sent it through apply(), not that the wording is good.
TEST_P(PlatformWordsSweepTest, NoShownTextNamesTheOtherSystem) {
  const auto language = GetParam().language;
  const auto keys = TranslationKeys::all();
  const auto table = translationTable(language);

  for (size_t index = 0; index < keys.size(); ++index) {
    const auto shown = phrase("", filledIn(keys[index]), language);

    EXPECT_EQ(foreignWordsIn(shown, language), std::vector<std::string>{}) << shown;
    // The sweep sees the language's own text, found whole or through its template, unless the
    // text is a command the desktop words its own way.
    const auto command = PlatformWords::commandWords(filledIn(keys[index]), language);
    // A command comes before the table: its desktop wording wins even where the language has a
    // translation of its own.
    if (command) {
      EXPECT_EQ(shown, PlatformWords::apply(*command, language)) << keys[index];
    } else if (index < table.size()) {
      // The translation gets the same value as the key, since phrase() was given the filled text
      // and has to carry the value over. For an index past the table's end, the pattern check
      // above is the only one.
      EXPECT_EQ(shown, PlatformWords::apply(filledIn(table[index].translation), language)) << keys[index];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, PlatformWordsSweepTest,
                         ::testing::Values(LanguageCase{"english", InterfaceLanguage::english},
                                           LanguageCase{"japanese", InterfaceLanguage::japanese},
                                           LanguageCase{"korean", InterfaceLanguage::korean},
                                           LanguageCase{"german", InterfaceLanguage::german},
                                           LanguageCase{"french", InterfaceLanguage::french},
                                           LanguageCase{"spanish", InterfaceLanguage::spanish}),
                         VorellTest::CaseName{});

// Both languages start from a Traditional text and pass an empty English one, so the result has to
// come from the Chinese side alone.
struct ChineseCase {
  const char* name;
  InterfaceLanguage language;
  const char* traditional;
};

class ChinesePlatformWordsTest : public ::testing::TestWithParam<ChineseCase> {};

TEST_P(ChinesePlatformWordsTest, NoShownTextNamesTheOtherSystem) {
  const auto shown = phrase(GetParam().traditional, "", GetParam().language);

  EXPECT_EQ(foreignWordsIn(shown, GetParam().language), std::vector<std::string>{}) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Sentences, ChinesePlatformWordsTest,
    ::testing::Values(
        ChineseCase{"traditionalFinder", InterfaceLanguage::traditionalChinese, "在 Finder 中顯示"},
        ChineseCase{"simplifiedFinder", InterfaceLanguage::simplifiedChinese, "在 Finder 中顯示"},
        ChineseCase{"traditionalThisMac", InterfaceLanguage::traditionalChinese, "辨識在這台 Mac 上完成"},
        ChineseCase{"simplifiedThisMac", InterfaceLanguage::simplifiedChinese, "辨識在這台 Mac 上完成"},
        ChineseCase{"traditionalSystem", InterfaceLanguage::traditionalChinese, "macOS 只會詢問一次"},
        ChineseCase{"simplifiedDock", InterfaceLanguage::simplifiedChinese, "拖到 Dock"},
        ChineseCase{"traditionalKeys", InterfaceLanguage::traditionalChinese, "重做（⇧⌘Z）"},
        ChineseCase{"simplifiedKeys", InterfaceLanguage::simplifiedChinese, "按住 ⇧ 捲動"},
        ChineseCase{"traditionalMenuBar", InterfaceLanguage::traditionalChinese,
                    "隨時按快捷鍵擷取，也可以用浮動工具列或選單列。"},
        ChineseCase{"simplifiedMenuBar", InterfaceLanguage::simplifiedChinese, "只在選單列"},
        ChineseCase{"traditionalLoginItems", InterfaceLanguage::traditionalChinese,
                    "把 Vorell 加進系統的登入項目，開機登入後就在選單列待命。"},
        ChineseCase{"simplifiedLoginItems", InterfaceLanguage::simplifiedChinese, "無法更改登入項目："},
        ChineseCase{"traditionalPrivacyPage", InterfaceLanguage::traditionalChinese,
                    "開啟系統設定的「隱私權與安全性」"},
        ChineseCase{"simplifiedPrivacyPage", InterfaceLanguage::simplifiedChinese, "開啟系統設定的「隱私權與安全性」"},
        ChineseCase{"simplifiedPrivacyPath", InterfaceLanguage::simplifiedChinese,
                    "請在「系統設定 > 隱私權與安全性 > 螢幕與系統錄音」開啟 Vorell，然後結束並重新啟動 Vorell。"},
        ChineseCase{"traditionalKeyName", InterfaceLanguage::traditionalChinese, "按 ⎋ 取消"}),
    VorellTest::CaseName{});

struct KeyNamesCase {
  const char* name;
  const char* text;
  const char* expected;
};

class KeyNamesTest : public ::testing::TestWithParam<KeyNamesCase> {};

// The modifiers come out as Ctrl, Alt, Shift, Super, whatever their order in the text. ⌘ becomes
// Ctrl and ⌃ becomes Super, so "⇧⌘Z" gives "Ctrl+Shift+Z", and in the "Ctrl+Super+R" made from
// "⌃⌘R" the Ctrl stands for ⌘.
TEST_P(KeyNamesTest, NamesModifiersInOrderJoinedWithPlus) {
  EXPECT_EQ(PlatformWords::keyNames(GetParam().text), GetParam().expected);
}

// A plus joins a modifier to a key that follows directly, also when that key is a sign: "⌘+" gives
// "Ctrl++" and "⌥→" gives "Alt+→". None is added at the end of the text, before a space or closing
// punctuation, or before Japanese or Korean words, so "⇧を" gives "Shiftを". Named keys are replaced
// alone or after modifiers, "⌘⎋" giving "Ctrl+Esc", and text without symbols comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyNamesTest,
    ::testing::Values(KeyNamesCase{"ctrlShift", "Redo (⇧⌘Z)", "Redo (Ctrl+Shift+Z)"},
                      KeyNamesCase{"allFour", "⌃⌥⇧⌘A", "Ctrl+Alt+Shift+Super+A"},
                      KeyNamesCase{"controlIsSuper", "⌃⌘R", "Ctrl+Super+R"}, KeyNamesCase{"optionIsAlt", "⌥F", "Alt+F"},
                      KeyNamesCase{"symbolAlone", "hold ⇧ to scroll", "hold Shift to scroll"},
                      KeyNamesCase{"listOfSymbols", "(with ⌃, ⌥ or ⌘)", "(with Super, Alt or Ctrl)"},
                      KeyNamesCase{"spacedPlus", "⌥ + wheel", "Alt + wheel"},
                      KeyNamesCase{"plusKey", "Zoom in (⌘+)", "Zoom in (Ctrl++)"},
                      KeyNamesCase{"minusKey", "Zoom out (⌘−)", "Zoom out (Ctrl+−)"},
                      KeyNamesCase{"afterIdeographicSpace", "実際のサイズ　⌘0", "実際のサイズ　Ctrl+0"},
                      KeyNamesCase{"beforeIdeographicFullStop", "按 ⌘。", "按 Ctrl。"},
                      KeyNamesCase{"atEnd", "press ⌘", "press Ctrl"},
                      KeyNamesCase{"noSymbols", "Ctrl+S stays", "Ctrl+S stays"},
                      KeyNamesCase{"twoShortcuts", "⌘C, ⌘V", "Ctrl+C, Ctrl+V"},
                      KeyNamesCase{"beforeAWordOfAnotherScript", "⇧を押しながら", "Shiftを押しながら"},
                      KeyNamesCase{"beforeHangul", "⇧를 누른 채", "Shift를 누른 채"},
                      KeyNamesCase{"arrowKey", "⌥→", "Alt+→"}, KeyNamesCase{"bracketKey", "⇧⌘[", "Ctrl+Shift+["},
                      KeyNamesCase{"escapeAlone", "Cancel (⎋)", "Cancel (Esc)"},
                      KeyNamesCase{"escapeWithCommand", "⌘⎋", "Ctrl+Esc"},
                      KeyNamesCase{"returnAndEnter", "⌥↩ or ⏎", "Alt+Enter or Enter"},
                      KeyNamesCase{"backspaceAndDelete", "⌫ and ⌦", "Backspace and Delete"},
                      KeyNamesCase{"tabWithShift", "⇧⇥", "Shift+Tab"},
                      KeyNamesCase{"pageKeys", "⇞ ⇟ ↖ ↘", "Page Up Page Down Home End"}),
    VorellTest::CaseName{});

struct PromiseCase {
  const char* name;
  const char* english;
};

// Texts that would promise what X11 cannot do, or send the user to a page that does not exist
// here: in every language they say how it is on X11 instead.
class PlatformPromiseTest : public ::testing::TestWithParam<PromiseCase> {};

TEST_P(PlatformPromiseTest, SaysHowItIsOnX11InEveryLanguage) {
  for (auto language : {InterfaceLanguage::english, InterfaceLanguage::japanese, InterfaceLanguage::korean,
                        InterfaceLanguage::german, InterfaceLanguage::french, InterfaceLanguage::spanish}) {
    const auto shown = phrase("", GetParam().english, InterfaceLanguage(language));

    // Looks for the name X11 alone, which is the same in all these languages; the wording around
    // it is not compared. The message names the language, as one test covers them all.
    EXPECT_NE(shown.find("X11"), std::string::npos) << InterfaceLanguage(language).code() << ": " << shown;
  }
}

// Adjacent literals join with nothing in between, so the space at the end of a piece is part of
// the text handed to phrase().
INSTANTIATE_TEST_SUITE_P(
    Texts, PlatformPromiseTest,
    ::testing::Values(
        PromiseCase{"screenRecordingNotice", "Switch Vorell on in System Settings, then quit Vorell and open it again"},
        PromiseCase{"screenRecordingPage",
                    "Switch Vorell on in System Settings > Privacy & Security > Screen & System Audio Recording, then "
                    "quit Vorell and start it again."},
        PromiseCase{"hidingSwitch", "Hide capturing from a shared screen"},
        PromiseCase{"hidingExplained",
                    "Vorell asks macOS to keep the dimmed selection, the countdown, the messages at the bottom, the "
                    "floating bar, and the frame and bar of a recording off a shared screen and out of what other "
                    "applications record, and applications that respect this leave them out; you see them as usual. "
                    "The canvas for marking up in place is not hidden, as it is there to be shown, and ordinary "
                    "windows such as the editor show as usual."},
        PromiseCase{"systemGlass",
                    "Who draws the glass of the interface. Vorell's own: what is behind is frosted, a veil of color is "
                    "laid over it, and it is given a shine along the top, a rim of light and a shadow; it looks the "
                    "same whatever the system does. The system's: the Liquid Glass of macOS 26, which bends what is "
                    "behind it at its edges and looks as the system draws it. Every window is redrawn at once."}),
    VorellTest::CaseName{});

// Each of the four texts is tried in Traditional and in Simplified Chinese. The English argument
// is empty, so the mention of X11 has to come from the Chinese wording.
TEST(ChinesePromiseTest, SaysHowItIsOnX11) {
  for (const char* traditional :
       {"在系統設定把 Vorell 打開，然後結束 Vorell 再開一次", "螢幕分享時不讓對方看到擷取",
        "macOS 的：macOS 26 的 Liquid Glass，邊緣會折射後面的東西，樣子由系統決定。",
        "請在「系統設定 > 隱私權與安全性 > 螢幕與系統錄音」開啟 Vorell，然後結束並重新啟動 Vorell。"}) {
    for (auto language : {InterfaceLanguage::traditionalChinese, InterfaceLanguage::simplifiedChinese}) {
      const auto shown = phrase(traditional, "", InterfaceLanguage(language));

      EXPECT_NE(shown.find("X11"), std::string::npos) << shown;
    }
  }
}

TEST(PlatformWordsTest, MatchesWholeWordsOnly) {
  EXPECT_EQ(PlatformWords::apply("Macro and Mac", InterfaceLanguage::english), "Macro and computer");
  EXPECT_EQ(PlatformWords::apply("Finders", InterfaceLanguage::english), "Finders");
  // The longer phrase goes before the word inside it: "for Mac" becomes "for Linux", though "Mac"
  // alone becomes "computer".
  EXPECT_EQ(PlatformWords::apply("Vorell for Mac", InterfaceLanguage::english), "Vorell for Linux");
  EXPECT_EQ(PlatformWords::apply("See or change it in System Settings", InterfaceLanguage::english),
            "See or change it in the system settings");
}

struct CommandCase {
  const char* name;
  const char* english;
  InterfaceLanguage language;
  // Empty when commandWords does not take the text over, which leaves it to the normal
  // translation.
  std::optional<std::string> shown;
};

class CommandWordsTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandWordsTest, TakesOverCommandsByTheirEnglishAndLeavesOtherTexts) {
  EXPECT_EQ(PlatformWords::commandWords(GetParam().english, GetParam().language), GetParam().shown);
}

// A text counts as a command when all of it matches, with the same capitals: "View" does, while
// "file" and "Undo the last mark" do not. "About " is a template with a name after it, and the
// name goes where the language puts it, first in Japanese and Korean, last in French. With nothing
// after it the template does not match.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandWordsTest,
    ::testing::Values(CommandCase{"wholeCommand", "View", InterfaceLanguage::german, "Ansicht"},
                      CommandCase{"simplifiedChineseOfItsOwn", "File", InterfaceLanguage::simplifiedChinese, "文件"},
                      CommandCase{"zoomIsMaximize", "Zoom", InterfaceLanguage::english, "Maximize"},
                      CommandCase{"nameAfterInJapanese", "About Vorell", InterfaceLanguage::japanese,
                                  "Vorell について"},
                      CommandCase{"nameBeforeInKorean", "About Vorell", InterfaceLanguage::korean, "Vorell 정보"},
                      CommandCase{"nameInFrench", "About Vorell", InterfaceLanguage::french, "À propos de Vorell"},
                      CommandCase{"templateWithoutValue", "About ", InterfaceLanguage::japanese, std::nullopt},
                      CommandCase{"longerText", "Undo the last mark", InterfaceLanguage::german, std::nullopt},
                      CommandCase{"caseMatters", "file", InterfaceLanguage::german, std::nullopt}),
    VorellTest::CaseName{});

// Goes through allCases() and not a written list, so a language added there needs these five names
// among its rewordings, spelled exactly like this.
TEST(PlatformWordsTest, EveryLanguageRewordsEveryPartName) {
  for (auto language : InterfaceLanguage::allCases()) {
    std::vector<std::string_view> names;
    // names keeps views and no copies, so the text behind from has to outlive the loop that reads
    // it.
    for (const auto& rewording : PlatformWords::rewordings(language)) names.push_back(rewording.from);
    for (std::string_view name : {"Finder", "Dock", "macOS", "Mac", "Retina"}) {
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << language.code() << " " << name;
    }
  }
}

}  // namespace
