#include "VorellCore/Phrases/Phrasebook.h"
#include "VorellCore/Phrases/SimplifiedChinese.h"
#include "VorellCore/Phrases/TranslationTables.h"

#include <gtest/gtest.h>

#include "tests/Support/OtherSystemWords.h"
#include "tests/Support/PhraseValues.h"

#include <QRegularExpression>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

using namespace Vorell;

// Every text of the interface is written at its place of use as a Traditional Chinese text
// followed by its English wording; the five phrasebook languages find theirs through the English
// one. These tests read the program's sources, find every such pair, and check that the
// phrasebooks know each English wording, so that no text shows in English by a slip of wording.
namespace {

const std::filesystem::path sourceTop =
    std::filesystem::path(VORELL_TEST_FIXTURES).parent_path().parent_path().parent_path();

struct Token {
  enum class Kind { literal, word, punctuation } kind;
  std::string text;  // a literal's contents, without quotes
  int line;
};

bool isWordCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string unescaped(std::string_view body) {
  std::string text;
  for (std::size_t index = 0; index < body.size(); ++index) {
    if (body[index] == '\\' && index + 1 < body.size()) {
      const char next = body[++index];
      text += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    } else {
      text += body[index];
    }
  }
  return text;
}

// A small reading of C++ text: comments and preprocessor lines dropped, string literals (with
// any prefix) kept whole, everything else as words and single punctuation marks.
std::vector<Token> tokens(const std::string& source) {
  std::vector<Token> result;
  int line = 1;
  bool lineStart = true;
  for (std::size_t at = 0; at < source.size();) {
    const char c = source[at];
    if (c == '\n') {
      ++line;
      lineStart = true;
      ++at;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++at;
      continue;
    }
    if (lineStart && c == '#') {
      while (at < source.size() && source[at] != '\n') ++at;
      continue;
    }
    lineStart = false;
    if (source.compare(at, 2, "//") == 0) {
      while (at < source.size() && source[at] != '\n') ++at;
      continue;
    }
    if (source.compare(at, 2, "/*") == 0) {
      const auto end = source.find("*/", at + 2);
      for (auto index = at; index < std::min(end, source.size()); ++index) line += source[index] == '\n';
      at = end == std::string::npos ? source.size() : end + 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      const auto start = at++;
      while (at < source.size() && source[at] != c) at += source[at] == '\\' ? 2 : 1;
      const auto body = std::string_view(source).substr(start + 1, at - start - 1);
      ++at;
      if (c == '"') result.push_back({Token::Kind::literal, unescaped(body), line});
      continue;
    }
    if (isWordCharacter(c)) {
      const auto start = at;
      while (at < source.size() && isWordCharacter(source[at])) ++at;
      const auto word = source.substr(start, at - start);
      // u"…", u8"…", L"…": the prefix belongs to the literal.
      const bool prefix = word == "u" || word == "u8" || word == "U" || word == "L";
      if (!(prefix && at < source.size() && source[at] == '"')) result.push_back({Token::Kind::word, word, line});
      continue;
    }
    result.push_back({Token::Kind::punctuation, std::string(1, c), line});
    ++at;
  }
  return result;
}

bool hasHan(std::string_view text) {
  for (std::size_t index = 0; index + 2 < text.size(); ++index) {
    const auto first = static_cast<unsigned char>(text[index]);
    if ((first & 0xF0) != 0xE0) continue;
    const auto codePoint = ((first & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[index + 1]) & 0x3Fu) << 6) |
                           (static_cast<unsigned char>(text[index + 2]) & 0x3Fu);
    if (codePoint >= 0x3400 && codePoint <= 0x9FFF) return true;
  }
  return false;
}

bool opens(const Token& token) {
  return token.kind == Token::Kind::punctuation && (token.text == "(" || token.text == "{" || token.text == "[");
}
bool closes(const Token& token) {
  return token.kind == Token::Kind::punctuation && (token.text == ")" || token.text == "}" || token.text == "]");
}
bool isComma(const Token& token) {
  return token.kind == Token::Kind::punctuation && token.text == ",";
}

bool isWrapper(const Token& token);

// The argument (or initialiser element) that holds token `at`: [first, last). A literal that
// a wrapper only turns into a string stands for the wrapper's whole call.
std::pair<std::size_t, std::size_t> argumentAround(const std::vector<Token>& all, std::size_t at);

std::pair<std::size_t, std::size_t> argumentAroundOnce(const std::vector<Token>& all, std::size_t at) {
  std::size_t first = at;
  for (int depth = 0; first > 0; --first) {
    const auto& before = all[first - 1];
    if (closes(before)) ++depth;
    if (opens(before) && depth-- == 0) break;
    if (isComma(before) && depth == 0) break;
  }
  std::size_t last = at;
  for (int depth = 0; last < all.size(); ++last) {
    if (opens(all[last])) ++depth;
    if (closes(all[last]) && depth-- == 0) break;
    if (isComma(all[last]) && depth == 0) break;
  }
  return {first, last};
}

std::pair<std::size_t, std::size_t> argumentAround(const std::vector<Token>& all, std::size_t at) {
  auto [first, last] = argumentAroundOnce(all, at);
  while (first >= 2 && last < all.size() && opens(all[first - 1]) && closes(all[last]) && isWrapper(all[first - 2])) {
    std::tie(first, last) = argumentAroundOnce(all, first - 2);
  }
  return {first, last};
}

// The English argument as the phrasebooks see it: its literal pieces joined, with "%1", "%2"… where a
// value goes between them. Wrappers that only make a string of a literal are no value.
bool isWrapper(const Token& token) {
  static const std::vector<std::string_view> wrappers{"QStringLiteral", "QString",       "fromUtf8",     "std",
                                                      "string",         "QLatin1String", "fromStdString"};
  return token.kind == Token::Kind::word && std::find(wrappers.begin(), wrappers.end(), token.text) != wrappers.end();
}

std::string englishTemplate(const std::vector<Token>& all, std::size_t first, std::size_t last) {
  std::string text;
  bool value = false;
  int values = 0;
  for (auto index = first; index < last; ++index) {
    const auto& token = all[index];
    if (token.kind == Token::Kind::literal) {
      if (value) text += "%" + std::to_string(++values);
      value = false;
      text += token.text;
    } else if (token.kind == Token::Kind::word && !isWrapper(token)) {
      value = true;
    }
  }
  if (value) text += "%" + std::to_string(++values);
  return text;
}

bool hasEnglishLiteral(const std::vector<Token>& all, std::size_t first, std::size_t last) {
  for (auto index = first; index < last; ++index) {
    const auto& token = all[index];
    if (token.kind != Token::Kind::literal || hasHan(token.text)) continue;
    if (std::any_of(token.text.begin(), token.text.end(),
                    [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
      return true;
  }
  return false;
}

// A value given in both languages by two statements of the same shape, the Chinese one first
// ("const std::string chinese = name.value_or(\"這個擷取\");" then the same with English): it goes
// into the texts of a pair, and is not looked up itself.
bool isValueOfAPair(const std::vector<Token>& all, std::size_t at) {
  const auto isEnd = [](const Token& token) { return token.kind == Token::Kind::punctuation && token.text == ";"; };
  std::size_t start = at;
  while (start > 0 && !isEnd(all[start - 1]) && !(all[start - 1].text == "{" || all[start - 1].text == "}")) --start;
  std::size_t end = at;
  while (end < all.size() && !isEnd(all[end])) ++end;
  const std::size_t length = end + 1 - start;
  const std::size_t next = end + 1;
  if (next + length > all.size()) return false;
  const auto& twin = all[next + (at - start)];
  return twin.kind == Token::Kind::literal && !hasHan(twin.text) && isEnd(all[next + length - 1]);
}

struct Pair {
  std::string place;  // file and line
  std::string english;
  std::string chinese;
};

struct Sweep {
  std::vector<Pair> pairs;
  std::vector<std::string> unpaired;  // Chinese texts with no English wording after them
};

// The pairs of one source file, added to the sweep.
void sweepSource(const std::string& source, const std::string& relative, Sweep& sweep) {
  const auto all = tokens(source);
  std::size_t consumed = 0;
  for (std::size_t index = 0; index < all.size(); ++index) {
    if (index < consumed || all[index].kind != Token::Kind::literal || !hasHan(all[index].text)) continue;
    const auto place = relative + ":" + std::to_string(all[index].line);
    if (isValueOfAPair(all, index)) continue;
    const auto [first, last] = argumentAround(all, index);
    if (last >= all.size() || !isComma(all[last])) {
      sweep.unpaired.push_back(place);
      consumed = last;
      continue;
    }
    const auto [englishFirst, englishLast] = argumentAround(all, last + 1);
    if (!hasEnglishLiteral(all, englishFirst, englishLast)) {
      sweep.unpaired.push_back(place);
      consumed = last;
      continue;
    }
    sweep.pairs.push_back({place, englishTemplate(all, englishFirst, englishLast), englishTemplate(all, first, last)});
    consumed = englishLast;
  }
}

Sweep sweepSources() {
  Sweep sweep;
  for (const auto* module : {"VorellCore", "VorellPlatform", "VorellApp"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sourceTop / module)) {
      const auto& path = entry.path();
      if (path.extension() != ".cpp" && path.extension() != ".h") continue;
      const auto relative = std::filesystem::relative(path, sourceTop).string();
      // The phrase tables themselves, and language names, shown in their own language.
      if (relative.starts_with("VorellCore/Phrases/")) continue;
      std::ifstream in(path);
      const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      sweepSource(source, relative, sweep);
    }
  }
  return sweep;
}

const Sweep& sweep() {
  static const Sweep found = sweepSources();
  return found;
}

// A value as a caller fills it in: a number, which no fixed piece of any template holds alone.
std::string filled(const std::string& text) {
  return VorellTest::withValues(text, "7");
}

// Whether the wording, its values standing for any text, reads as one of the keys: a value
// may itself hold fixed words of the key, as a size "3 × 4" does, or a sentence kept apart.
bool spansAKey(const std::string& english) {
  QStringList pieces;
  for (const auto& piece : QString::fromStdString(english).split(QRegularExpression(QStringLiteral("%\\d+")))) {
    pieces.push_back(QRegularExpression::escape(piece));
  }
  const QRegularExpression shape(QStringLiteral("^") + pieces.join(QStringLiteral("(.*)")) + QStringLiteral("$"),
                                 QRegularExpression::DotMatchesEverythingOption);
  const auto keys = TranslationKeys::all();
  return std::any_of(keys.begin(), keys.end(), [&shape](std::string_view key) {
    return shape.match(QString::fromStdString(TranslationKeys::filled(key))).hasMatch();
  });
}

TEST(PhraseCallSiteTest, EveryChineseTextIsFollowedByItsEnglishWording) {
  EXPECT_EQ(sweep().unpaired, std::vector<std::string>{});
  // The reading finds the pairs at all: the launcher's commands alone give more than this.
  EXPECT_GT(sweep().pairs.size(), 40u);
}

TEST(PhraseCallSiteTest, ReadsValuesBetweenLiteralsAsPlaceholders) {
  const auto all = tokens(R"(notice("已擷取，存於 " + name, "Captured as " + name + " now", kind);)"
                          "\nphrase(QStringLiteral(\"\\\"A\\\" \" \"B\"), u\"C\");");

  const auto [first, last] = argumentAround(all, 6);

  EXPECT_EQ(englishTemplate(all, first, last), "Captured as %1 now");
  EXPECT_EQ(all.back().line, 2);
  EXPECT_EQ(englishTemplate(all, 17, 22), "\"A\" B");
}

// What the other desktop system calls its parts and its key symbols, in a pair's English, its
// Traditional Chinese or the Simplified Chinese made from it; one line for each found.
std::vector<std::string> otherSystemWordsIn(const Sweep& sweep) {
  std::vector<std::string> found;
  for (const auto& pair : sweep.pairs) {
    const std::pair<std::string, InterfaceLanguage> texts[] = {
        {pair.english, InterfaceLanguage::english},
        {pair.chinese, InterfaceLanguage::traditionalChinese},
        {SimplifiedChinese::convert(pair.chinese), InterfaceLanguage::simplifiedChinese}};
    for (const auto& [text, language] : texts) {
      for (const auto& word : VorellTest::foreignWordsIn(text, language)) {
        found.push_back(pair.place + " " + word + " \"" + text + "\"");
      }
    }
  }
  return found;
}

// The texts in code are the texts the screen shows, in the words of this desktop.
TEST(PhraseCallSiteTest, NoTextInCodeNamesTheOtherSystem) {
  EXPECT_EQ(otherSystemWordsIn(sweep()), std::vector<std::string>{});
}

TEST(PhraseCallSiteTest, FindsTheOtherSystemsWordsOnEitherSideOfAPair) {
  Sweep found;
  sweepSource(
      "a(phrased(u\"在 Finder 顯示\", u\"Show in File Manager\"));\n"
      "b(phrased(u\"復原\", QStringLiteral(\"Undo (\u2318Z)\")));\n"
      "c(phrased(u\"只在系統匣\", u\"Tray only\"));\n",
      "Some.cpp", found);

  const auto words = otherSystemWordsIn(found);

  ASSERT_EQ(words.size(), 3u);
  EXPECT_TRUE(words[0].starts_with("Some.cpp:1 Finder")) << words[0];
  EXPECT_TRUE(words[1].starts_with("Some.cpp:1 Finder")) << words[1];
  EXPECT_TRUE(words[2].starts_with("Some.cpp:2 ")) << words[2];
}

class PhraseCallSiteLanguageTest : public ::testing::TestWithParam<InterfaceLanguage::Value> {};

TEST_P(PhraseCallSiteLanguageTest, EveryEnglishWordingIsAKeyOrFitsATemplate) {
  Phrasebook book(builtTranslationTable(GetParam()));
  std::vector<std::string> unknown;

  for (const auto& pair : sweep().pairs) {
    if (!book.lookup(filled(pair.english)) && !spansAKey(pair.english))
      unknown.push_back(pair.place + " \"" + pair.english + "\"");
  }

  EXPECT_EQ(unknown, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Languages, PhraseCallSiteLanguageTest,
                         ::testing::Values(InterfaceLanguage::japanese, InterfaceLanguage::korean,
                                           InterfaceLanguage::german, InterfaceLanguage::french,
                                           InterfaceLanguage::spanish),
                         [](const ::testing::TestParamInfo<InterfaceLanguage::Value>& row) {
                           return InterfaceLanguage(row.param).code();
                         });

}  // namespace
