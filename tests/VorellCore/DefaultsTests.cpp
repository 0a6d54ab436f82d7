/*
 * Checks a settings store that keeps each domain as a JSON file in a folder, together with the
 * codec and the number filter beneath it. The store cases work on real files in a temporary folder
 * and often open a second object to see what reached the disk. The reporter and the before-replace
 * hook are static, so they are shared by the whole process. Each test that sets the reporter
 * clears it before its list of reports goes away, and the hook is set only in forked children,
 * where it cannot reach other tests.
 */
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Defaults/DefaultsFileFormat.h"
#include "VorellCore/Defaults/OverflowingNumbers.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using namespace Vorell;
using VorellTest::readFile;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;

namespace {

// One stored value and what each getter must make of it; an empty stringValue marks a kind that
// has no text form.
struct CoercionCase {
  const char* name;
  DefaultsValue stored;
  bool boolValue;
  std::int64_t integerValue;
  std::optional<std::string> stringValue;
  friend void PrintTo(const CoercionCase& row, std::ostream* out) { *out << row.name; }
};

class DefaultsCoercionTest : public ::testing::TestWithParam<CoercionCase> {};

// The value is stored once and read three ways, so no getter may depend on the kind it was stored
// as.
TEST_P(DefaultsCoercionTest, CoercesTextsAndNumbersToEachKind) {
  TemporaryFolder folder;
  Defaults defaults(folder.path(), "coercion");
  const auto& example = GetParam();

  defaults.setObject("key", example.stored);

  EXPECT_EQ(defaults.boolForKey("key"), example.boolValue);
  EXPECT_EQ(defaults.integerForKey("key"), example.integerValue);
  EXPECT_EQ(defaults.stringForKey("key"), example.stringValue);
}

// Text gives an integer from its leading part: "  42abc" skips the spaces, stops at the letter and
// yields 42, while the string getter still returns the whole text. Words such as "YES" are true
// yet read as 0. Reals are cut toward zero, so 3.9 gives 3 and -3.9 gives -3. Arrays and data fall
// back to false, 0 and no string.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultsCoercionTest,
    ::testing::Values(CoercionCase{"yes", DefaultsValue("YES"), true, 0, "YES"},
                      CoercionCase{"true", DefaultsValue("true"), true, 0, "true"},
                      CoercionCase{"no", DefaultsValue("NO"), false, 0, "NO"},
                      CoercionCase{"leadingInteger", DefaultsValue("  42abc"), true, 42, "  42abc"},
                      CoercionCase{"negativeText", DefaultsValue("-7"), true, -7, "-7"},
                      CoercionCase{"zeroText", DefaultsValue("000"), false, 0, "000"},
                      CoercionCase{"real", DefaultsValue(3.9), true, 3, "3.9"},
                      CoercionCase{"negativeReal", DefaultsValue(-3.9), true, -3, "-3.9"},
                      CoercionCase{"integer", DefaultsValue(2), true, 2, "2"},
                      CoercionCase{"zero", DefaultsValue(0), false, 0, "0"},
                      CoercionCase{"booleanTrue", DefaultsValue(true), true, 1, "1"},
                      CoercionCase{"array", DefaultsValue(DefaultsArray{1, 2}), false, 0, std::nullopt},
                      CoercionCase{"data", DefaultsValue(QByteArray("x")), false, 0, std::nullopt}),
    VorellTest::CaseName());

// The boolean and integer getters cannot tell an absent key from a stored false or 0; object can,
// as it comes back empty.
TEST(DefaultsTest, AbsentKeysReadAsNothing) {
  TemporaryFolder folder;
  Defaults defaults(folder.path(), "empty");

  EXPECT_FALSE(defaults.object("missing"));
  EXPECT_FALSE(defaults.boolForKey("missing"));
  EXPECT_EQ(defaults.integerForKey("missing"), 0);
  EXPECT_FALSE(defaults.stringForKey("missing"));
  EXPECT_FALSE(defaults.arrayForKey("missing"));
}

TEST(DefaultsTest, EveryKindSurvivesTheFile) {
  TemporaryFolder folder;
  // The 250 milliseconds must survive as well, so a date format cut to whole seconds would fail
  // here.
  auto date = QDateTime::fromString("2026-12-16T03:31:36.250Z", Qt::ISODateWithMs);
  DefaultsDictionary nested{{"inner", DefaultsValue(DefaultsArray{true, 1.5, "x"})}};
  {
    Defaults writer(folder.path(), "kinds");
    writer.setBool("boolean", true);
    // Passing through a double would change this value, since a double holds integers exactly only
    // up to 53 bits.
    writer.setInteger("integer", INT64_MAX);
    writer.setDouble("real", 0.1);
    writer.setString("string", "繁體 / text");
    // The length is passed because the data starts with a NUL byte, where the constructor would
    // otherwise stop and store nothing.
    writer.setObject("data", DefaultsValue(QByteArray("\x00\x01\xff", 3)));
    writer.setObject("date", DefaultsValue(date));
    writer.setObject("dictionary", DefaultsValue(nested));
  }

  // A fresh object over a copy of the file, so nothing is served from memory.
  std::filesystem::create_directory(folder / "copy");
  std::filesystem::copy_file(folder / "kinds.json", folder / "copy" / "kinds.json");
  // Uses the same domain name as the writer, because the name decides which file is opened:
  // "kinds" reads kinds.json.
  Defaults reader(folder / "copy", "kinds");

  EXPECT_EQ(reader.object("boolean"), DefaultsValue(true));
  EXPECT_EQ(reader.integerForKey("integer"), INT64_MAX);
  EXPECT_EQ(reader.doubleForKey("real"), 0.1);
  EXPECT_EQ(reader.stringForKey("string"), "繁體 / text");
  EXPECT_EQ(reader.dataForKey("data"), QByteArray("\x00\x01\xff", 3));
  EXPECT_EQ(reader.object("date"), DefaultsValue(date));
  EXPECT_EQ(reader.dictionaryForKey("dictionary"), nested);
}

// The second write must build on what the first object put on disk. If it wrote only its own view
// from before, "count" would be lost.
TEST(DefaultsTest, TwoObjectsOverOneDomainAgree) {
  TemporaryFolder folder;
  Defaults first(folder.path(), "shared");
  Defaults second(folder.path(), "shared");

  first.setInteger("count", 3);
  second.setString("name", "b");

  EXPECT_EQ(second.integerForKey("count"), 3);
  EXPECT_EQ(first.stringForKey("name"), "b");
}

TEST(DefaultsTest, SeesAHandEditOnTheNextRead) {
  TemporaryFolder folder;
  Defaults defaults(folder.path(), "hand");
  defaults.setInteger("captureDelay", 3);
  // This read comes before the edit so that the object has already seen the file and must notice
  // that it changed.
  ASSERT_EQ(defaults.integerForKey("captureDelay"), 3);

  // Replaces the file without going through the object, as an editor would.
  writeFile(folder / "hand.json", R"({"captureDelay": 10, "playsSounds": true})");

  EXPECT_EQ(defaults.integerForKey("captureDelay"), 10);
  EXPECT_TRUE(defaults.boolForKey("playsSounds"));
}

// Follows a truncated file through a read and a write: the read finds nothing, the damaged text
// survives under another name, and the write starts a new file.
TEST(DefaultsTest, KeepsACorruptFileAsideAndReadsEmpty) {
  TemporaryFolder folder;
  writeFile(folder / "broken.json", "{\"captureDelay\": 10,");
  std::vector<std::string> reports;
  Defaults::setReporter([&](const std::string& line) { reports.push_back(line); });
  Defaults defaults(folder.path(), "broken");

  EXPECT_FALSE(defaults.object("captureDelay"));
  defaults.setInteger("captureDelay", 3);
  // The reporter holds a reference to the local list, so it must be cleared before the test
  // returns.
  Defaults::setReporter(nullptr);

  std::vector<std::filesystem::path> aside;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    if (entry.path().filename().string().starts_with("broken.json.corrupt-")) aside.push_back(entry.path());
  }
  // Exactly one copy: the write after the failed read must not put a second file aside.
  ASSERT_EQ(aside.size(), 1u);
  // The damaged text is kept byte for byte, so its owner can still rescue values from it.
  EXPECT_EQ(readFile(aside.front()), "{\"captureDelay\": 10,");
  EXPECT_EQ(defaults.integerForKey("captureDelay"), 3);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports.front().find("kept as"), std::string::npos);
}

TEST(DefaultsTest, AnUnwritableFolderKeepsTheRunGoing) {
  TemporaryFolder folder;
  // A plain file where the folder should be: no one, root included, can write below it.
  writeFile(folder / "locked", "not a folder");
  std::vector<std::string> reports;
  Defaults::setReporter([&](const std::string& line) { reports.push_back(line); });
  Defaults defaults(folder / "locked", "settings");

  defaults.setInteger("a", 1);
  defaults.setInteger("b", 2);
  Defaults::setReporter(nullptr);

  // Nothing could reach the disk, so this value has to come from memory.
  EXPECT_EQ(defaults.integerForKey("a"), 1);
  // Two writes failed, but only the first is reported.
  EXPECT_EQ(reports.size(), 1u);
}

TEST(DefaultsTest, AWriteFailureIsToldOncePerRunWhateverStoresComeAndGo) {
  TemporaryFolder folder;
  writeFile(folder / "locked", "not a folder");
  std::vector<std::string> reports;
  Defaults::setReporter([&](const std::string& line) { reports.push_back(line); });

  // Each pass creates and destroys a store over the same path, so a flag kept inside the object
  // would report three times.
  for (int store = 0; store < 3; ++store) {
    Defaults defaults(folder / "locked", "settings");
    defaults.setInteger("count", store);
  }
  Defaults::setReporter(nullptr);

  EXPECT_EQ(reports.size(), 1u);
}

std::string settingsFixture(const std::string& name) {
  return readFile(std::filesystem::path(VORELL_TEST_FIXTURES) / "settings" / name);
}

// Gives one object around the lists, so depth 2 yields {"key": [[]]} and the text nests one level
// deeper than the argument.
std::string nestedLists(std::size_t depth) {
  return "{\"key\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  bool decodes;
};

class DefaultsFileFormatTest : public ::testing::TestWithParam<DecodeCase> {};

// Looks only at whether decoding succeeds; the decoded values are compared in the tests further
// down.
TEST_P(DefaultsFileFormatTest, DecodesOnlySettingsFiles) {
  EXPECT_EQ(DefaultsFileFormat::decode(GetParam().bytes).has_value(), GetParam().decodes);
}

// The wrapping {"a":" and "} take 8 bytes, so largestFile - 8 letters make a file of exactly the
// cap, which is accepted, and one more letter makes it refused. The depth limit lies between the
// two nested rows, and 5000 brackets inside a string do not count toward it. In the row that is
// not UTF-8, 0xC3 opens a two-byte sequence that 0x28 cannot continue.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultsFileFormatTest,
    ::testing::Values(
        DecodeCase{"object", "{\"a\": 1}", true}, DecodeCase{"emptyObject", "{}", true},
        DecodeCase{"list", "[1]", false}, DecodeCase{"truncated", "{\"a\": ", false},
        DecodeCase{"nestedAsDeepAsAllowed", nestedLists(500), true},
        DecodeCase{"nestedTooDeep", nestedLists(600), false},
        DecodeCase{"bracketsInsideTextDoNotCount", "{\"a\": \"" + std::string(5000, '[') + "\"}", true},
        // The file's bytes must all count: a NUL does not end them.
        DecodeCase{"nulThenJunk", settingsFixture("nul-then-junk.json"), false},
        DecodeCase{"keyTwice", settingsFixture("key-twice.json"), false},
        DecodeCase{"notUTF8", "{\"a\": \"\xC3\x28\"}", false},
        DecodeCase{"atTheCap", "{\"a\":\"" + std::string(DefaultsFileFormat::largestFile - 8, 'x') + "\"}", true},
        DecodeCase{"overTheCap", "{\"a\":\"" + std::string(DefaultsFileFormat::largestFile - 7, 'x') + "\"}", false}),
    VorellTest::CaseName());

// A small file nested deep would grow a hundredfold indented, past what is read back.
TEST(DefaultsFileFormatTest, WritesIndentedUnlessTheIndentsWouldPassTheCap) {
  const DefaultsDictionary small{{"a", DefaultsArray{std::int64_t{1}, DefaultsDictionary{{"b", true}}}}};
  // The parentheses matter: they make ten thousand equal elements, where braces would make a list
  // of two.
  DefaultsValue deep = DefaultsArray(10'000, DefaultsValue(std::int64_t{1}));
  // Each pass wraps the value in one more list. Indented by two spaces a level, each number would
  // stand behind about 600 spaces, some 6 MB in all. Without indents the text is about 20,600
  // bytes: the digits, the commas and the brackets.
  for (int level = 0; level < 300; ++level) deep = DefaultsArray{deep};
  const DefaultsDictionary deepFile{{"a", deep}};

  const std::string smallText = DefaultsFileFormat::encode(small);
  const std::string deepText = DefaultsFileFormat::encode(deepFile);

  EXPECT_EQ(smallText, "{\n  \"a\": [\n    1,\n    {\n      \"b\": true\n    }\n  ]\n}\n");
  EXPECT_LT(deepText.size(), 30'000u);
  // The only line break is the final byte, so the text is on one line but still ends like an
  // indented file.
  EXPECT_EQ(deepText.find('\n'), deepText.size() - 1);
  EXPECT_EQ(DefaultsFileFormat::decode(deepText), deepFile);
}

// A number beyond a float refuses the text; blanked out, it leaves the other values, an integer
// beyond 64 bits read as the nearest float.
TEST(DefaultsFileFormatTest, ReadsTheOtherValuesOnceANumberBeyondAFloatIsBlankedOut) {
  std::string text = R"({"a":1e999,"b":2,"c":[1,-1e999,3.5],"d":12345678901234567890123})";
  const auto before = DefaultsFileFormat::decode(text);

  // Edits the text in place, which is why it is not const and why the first decode has to come
  // before this line.
  OverflowingNumbers::blankOut(text);
  const auto after = DefaultsFileFormat::decode(text);

  EXPECT_FALSE(before);
  ASSERT_TRUE(after);
  // Blanked values disappear instead of staying as nulls: "a" is gone, and the list closes up from
  // three elements to two.
  EXPECT_EQ(*after,
            (DefaultsDictionary{
                {"b", std::int64_t{2}}, {"c", DefaultsArray{std::int64_t{1}, 3.5}}, {"d", 12345678901234567890123.0}}));
}

// The fuzzer's seeds and every input it ever found a fault with: each decodes cleanly or not
// at all, and what decodes reads back the same once written.
TEST(DefaultsFileFormatTest, EveryKeptInputDecodesCleanlyOrNotAtAll) {
  std::size_t decoded = 0;
  std::size_t refused = 0;

  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(VORELL_TEST_FIXTURES) / "settings")) {
    const auto contents = DefaultsFileFormat::decode(readFile(entry.path()));
    if (!contents) {
      ++refused;
      continue;
    }
    ++decoded;
    // Compares values and not text, so an input may be laid out differently from what encode
    // writes.
    EXPECT_EQ(DefaultsFileFormat::decode(DefaultsFileFormat::encode(*contents)), contents) << entry.path();
  }

  // Without these two counts, a fixture folder with no files would let the loop pass without
  // checking anything.
  EXPECT_GE(decoded, 2u);
  EXPECT_GE(refused, 1u);
}

// Holds the text before and after, with the removed numbers in the order they appear.
struct OverflowCase {
  const char* name;
  std::string json;
  std::vector<std::string> blanked;
  std::string after;
  friend void PrintTo(const OverflowCase& row, std::ostream* out) { *out << row.name; }
};

class OverflowingNumbersTest : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(OverflowingNumbersTest, BlanksOutOnlyNumbersNoRealCanHold) {
  // A copy, because blankOut changes its argument and the parameter is const.
  std::string json = GetParam().json;

  const auto blanked = OverflowingNumbers::blankOut(json);

  EXPECT_EQ(blanked, GetParam().blanked);
  EXPECT_EQ(json, GetParam().after);
}

// Each removed number becomes null padded with spaces to the same length, so nothing after it
// moves: the five characters of 1e999 turn into null and one space, and 401 digits into null and
// 397 spaces. Values too small for a real stay, as does 0.000e999, which is zero. Text inside
// quotes stays too, even after an escaped quote, and so does 01e999, which is no JSON number.
INSTANTIATE_TEST_SUITE_P(
    Table, OverflowingNumbersTest,
    ::testing::Values(
        OverflowCase{"value", R"({"a": 1e999, "b": 2})", {"1e999"}, R"({"a": null , "b": 2})"},
        OverflowCase{"negative", R"({"a":-1E+999})", {"-1E+999"}, R"({"a":null   })"},
        OverflowCase{"inAList", "[1, 1.8e308]", {"1.8e308"}, "[1, null   ]"},
        OverflowCase{"manyDigits",
                     "{\"a\": 1" + std::string(400, '0') + "}",
                     {"1" + std::string(400, '0')},
                     "{\"a\": null" + std::string(397, ' ') + "}"},
        OverflowCase{"largestRealStays", R"({"a": 1.7976931348623157e308})", {}, R"({"a": 1.7976931348623157e308})"},
        OverflowCase{"tooSmallStays", R"({"a": 1e-999, "b": 0.000e999})", {}, R"({"a": 1e-999, "b": 0.000e999})"},
        OverflowCase{"insideTextStays", R"({"a\"": "1e999", "1e999": 3})", {}, R"({"a\"": "1e999", "1e999": 3})"},
        OverflowCase{"notANumberStays", R"({"a": 1e999x, "b": 01e999})", {}, R"({"a": 1e999x, "b": 01e999})"}),
    VorellTest::CaseName());

TEST(DefaultsTest, AFileNestedFarTooDeepIsKeptAsideInsteadOfCrashing) {
  TemporaryFolder folder;
  // Far deeper than the 600 levels the codec already refuses; a parser that called itself for each
  // level could run out of stack here.
  const auto hostile = nestedLists(100'000);
  writeFile(folder / "deep.json", hostile);
  std::vector<std::string> reports;
  Defaults::setReporter([&](const std::string& line) { reports.push_back(line); });
  Defaults defaults(folder.path(), "deep");

  EXPECT_FALSE(defaults.object("key"));
  Defaults::setReporter(nullptr);

  // The file was moved and not copied. No write follows in this test, so its old name stays free.
  EXPECT_FALSE(std::filesystem::exists(folder / "deep.json"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports.front().find("kept as"), std::string::npos);
}

TEST(DefaultsTest, WritesThroughALinkToTheFileItNames) {
  TemporaryFolder folder;
  std::filesystem::create_directories(folder / "dotfiles");
  std::filesystem::create_directories(folder / "config");
  writeFile(folder / "dotfiles" / "app.json", "{\"kept\": true}");
  // The target is relative, so it is resolved from the config folder that holds the link, not from
  // the working directory.
  std::filesystem::create_symlink("../dotfiles/app.json", folder / "config" / "app.json");
  Defaults defaults(folder / "config", "app");

  defaults.setInteger("captureDelay", 10);

  // Replacing the link's own path would have left a plain file here and the real settings
  // unchanged.
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "config" / "app.json"));
  Defaults direct(folder / "dotfiles", "app");
  EXPECT_EQ(direct.integerForKey("captureDelay"), 10);
  // The key that was there before shows that the write kept the target's contents.
  EXPECT_TRUE(direct.boolForKey("kept"));
}

// A file is removed only if it carries this domain's name and a UUID and is a regular file. Each
// of the other three entries breaks one of those conditions.
TEST(DefaultsTest, RemovesOnlyTheStagedFilesOfInterruptedWrites) {
  TemporaryFolder folder;
  const std::string stale = ".app.json.0F4E2A9C-1B3D-4C5E-8F70-123456789ABC.tmp";
  const std::string otherDomain = ".other.json.0F4E2A9C-1B3D-4C5E-8F70-123456789ABC.tmp";
  const std::string notStaged = ".app.json.backup.tmp";
  const std::string linked = ".app.json.11111111-2222-3333-4444-555555555555.tmp";
  for (const auto& name : {stale, otherDomain, notStaged}) writeFile(folder / name, "x");
  writeFile(folder / "precious", "keep me");
  // The link has a staged file's name but points to another file; neither the link nor its target
  // may be touched.
  std::filesystem::create_symlink(folder / "precious", folder / linked);
  Defaults defaults(folder.path(), "app");

  defaults.setBool("playsSounds", true);

  EXPECT_FALSE(std::filesystem::exists(folder / stale));
  EXPECT_TRUE(std::filesystem::exists(folder / otherDomain));
  EXPECT_TRUE(std::filesystem::exists(folder / notStaged));
  // is_symlink looks at the link itself, whereas exists would follow it to the target.
  EXPECT_TRUE(std::filesystem::is_symlink(folder / linked));
  EXPECT_EQ(readFile(folder / "precious"), "keep me");
  EXPECT_TRUE(defaults.boolForKey("playsSounds"));
}

TEST(DefaultsTest, AWriteStoppedBeforeTheReplaceLeavesTheOldFileWhole) {
  TemporaryFolder folder;
  {
    Defaults defaults(folder.path(), "atomic");
    defaults.setString("keep", "old value");
  }
  const auto before = readFile(folder / "atomic.json");

  // The write has to die with its process, so it runs in a child and the test can go on to inspect
  // the files.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGKILL cannot be caught, so no destructor or clean-up runs between staging the new file and
    // replacing the old one.
    Defaults::setBeforeReplaceHookForTesting([] { ::raise(SIGKILL); });
    Defaults defaults(folder.path(), "atomic");
    defaults.setString("keep", std::string(1 << 20, 'n'));
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);

  // Fails if the hook was never reached, since the child would then have left through _exit.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(readFile(folder / "atomic.json"), before);
  Defaults reader(folder.path(), "atomic");
  EXPECT_EQ(reader.stringForKey("keep"), "old value");
}

// Lists the staged files of the "atomic" domain. The lock file starts with the same prefix but
// does not end in ".tmp", so it is not counted.
std::vector<std::string> stagedNamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".atomic.json.") && name.ends_with(".tmp")) names.push_back(name);
  }
  return names;
}

// A start that only reads removes what a killed write left, unless another process is writing.
TEST(DefaultsTest, AReadOnlyRunRemovesTheStagedFileOfAKilledWriteOnceNobodyWrites) {
  TemporaryFolder folder;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Defaults::setBeforeReplaceHookForTesting([] { ::raise(SIGKILL); });
    Defaults defaults(folder.path(), "atomic");
    defaults.setString("keep", "new value");
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  // Makes sure there is something to clean up; otherwise the final check would pass for nothing.
  ASSERT_EQ(stagedNamesIn(folder.path()).size(), 1u);
  // Another writer holds the domain's lock: its staged file may be the one there.
  const int writing = ::open((folder / ".atomic.json.lock").c_str(), O_RDWR | O_CLOEXEC);
  // The file is opened without O_CREAT, so this also shows that the killed write left its lock
  // file behind.
  ASSERT_GE(writing, 0);
  // A flock lock belongs to the open file description, so it also holds off the reader's own
  // opening of the file, although both are in this process.
  ASSERT_EQ(::flock(writing, LOCK_EX), 0);

  Defaults reader(folder.path(), "atomic");
  EXPECT_FALSE(reader.stringForKey("keep"));
  EXPECT_EQ(stagedNamesIn(folder.path()).size(), 1u);
  ::close(writing);
  // Closing the descriptor released the lock. The same reader must try the clean-up again on this
  // read, and not give up after its first attempt.
  EXPECT_FALSE(reader.stringForKey("keep"));
  EXPECT_TRUE(stagedNamesIn(folder.path()).empty());
}

// Works on a domain other than the object's own, with a second object opened on it to see each
// change.
TEST(DefaultsTest, PersistentDomainsAreReadReplacedAndRemovedWhole) {
  TemporaryFolder folder;
  Defaults defaults(folder.path(), "app");
  EXPECT_FALSE(defaults.persistentDomain("other"));

  defaults.setPersistentDomain({{"a", DefaultsValue(1)}}, "other");
  Defaults other(folder.path(), "other");
  EXPECT_EQ(other.integerForKey("a"), 1);
  EXPECT_EQ(defaults.persistentDomain("other")->size(), 1u);

  defaults.removePersistentDomain("other");
  EXPECT_FALSE(defaults.persistentDomain("other"));
  // This object already read the domain before the removal, so it must notice that the file is
  // gone.
  EXPECT_FALSE(other.object("a"));
}

// A suite name becomes a file name, so an empty one, one with a path in it and one with a leading
// dot are refused. "NSGlobalDomain" would do as a file name but is refused as well.
TEST(DefaultsTest, RefusesSuiteNamesThatAreNoFileName) {
  EXPECT_FALSE(Defaults::suite(""));
  EXPECT_FALSE(Defaults::suite("../escape"));
  EXPECT_FALSE(Defaults::suite(".hidden"));
  EXPECT_FALSE(Defaults::suite("NSGlobalDomain"));
  EXPECT_TRUE(Defaults::suite("vorell-rehearse-first-run-X"));
}

}  // namespace
