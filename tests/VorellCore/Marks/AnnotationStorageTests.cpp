/*
 * Builds sidecar documents as JSON strings and checks what the storage decoder makes of them. Most
 * checks run decodeFile on the bytes and pass its result to readingOf, so a table of documents can
 * pin both the kind of reading and the number of marks it shows. The string helpers nest: a shape
 * goes into an entry, and entries go into a document. The later tests look below that level, at
 * the decoded file itself: which entries become marks, which are kept as text, and what is carried
 * into the next write.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Marks/AnnotationStorage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace Vorell;
using namespace Vorell::AnnotationStorage;

namespace {

// Leaves out isDashed and arrowHeads, so each entry that is read with this style also shows that
// those two keys may be missing. It has to stay above arrowEntry, which is built from it during
// start-up in order of definition.
const std::string style = R"({"color":{"red":1,"green":0,"blue":0,"alpha":1},"lineWidth":4,"fontSize":20})";

// Pastes its arguments in as raw JSON, so a case can pass a malformed shape, style or id. The id
// argument brings its own quotes. Entries built with the default id all share it, and the case
// with 10,000 such marks is still read in full, so a repeated id does not get a mark dropped.
std::string entry(const std::string& shape, const std::string& styleText = style,
                  const std::string& id = "\"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\"") {
  return R"({"id":)" + id + R"(,"shape":)" + shape + R"(,"style":)" + styleText + "}";
}

const std::string arrowEntry = entry(R"({"arrow":{"from":[1,2],"to":[3,4]}})");

// The head holds the keys before the marks, without a trailing comma. An empty head leaves the
// version out altogether: entries "7" then give {"annotations":[7]}, which is judged like a
// document of version 1.
std::string document(const std::string& head, const std::string& entries) {
  return "{" + head + (head.empty() ? "" : ",") + R"("annotations":[)" + entries + "]}";
}

// Puts the comma before each copy but the first, since JSON allows none at either end: three
// copies of "0" give 0,0,0.
std::string repeatedEntries(std::size_t count, const std::string& one) {
  std::string all;
  for (std::size_t i = 0; i < count; ++i) all += (i ? "," : "") + one;
  return all;
}

// Each x is one byte and also one UTF-16 unit, so the argument is exactly the length the text
// limit counts. Five entries of 100,000 make 500,000 units, which is still read; a sixth entry
// with a single unit tips the document over.
std::string textEntry(std::size_t units) {
  return entry(R"({"text":{"origin":[0,0],"string":")" + std::string(units, 'x') + R"("}})");
}

// Gives arrays inside one another: a depth of 3 is [[[]]]. The object or list around it adds its
// own levels, so the depths in the table, 500 accepted and 600 refused, stay well clear of the
// exact limit.
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Which reading a document gives, and how many marks it shows.
enum ReadingKind { read, readOnly, differsUnderTwoNames, noFile, beyondThisVersion, unreadable };

struct DocumentCase {
  const char* name;
  // A function rather than a string, so that the documents of many megabytes or thousands of
  // entries are built when their test runs and not while the table is put together.
  std::function<std::string()> bytes;
  // An entry that cannot be used decides the reading of the whole document. Unless it says
  // "hides":false, or is a known shape that covers nothing, it may stand for something that was
  // meant to be hidden, and the answer is beyondThisVersion instead of a picture shown without it.
  ReadingKind expected;
  // Counts the marks shown, not the entries stored. An arrow followed by an entry with
  // "hides":false, or by a rectangle outside the limits, gives 1. It stays 0 for readings that
  // carry no edit.
  std::size_t marks = 0;
};

class ReadingTest : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(ReadingTest, GivesTheReadingOfTheDocument) {
  const Reading reading = readingOf(decodeFile(GetParam().bytes()));

  // Compares positions, so the enumerators of ReadingKind must stand in the same order as the
  // alternatives of Reading. Adding or moving one on either side shifts the meaning of the
  // expected values.
  ASSERT_EQ(static_cast<int>(reading.index()), GetParam().expected);
  // Stays null for the readings without an edit, which then count as zero marks. Read and ReadOnly
  // are separate types, so each needs its own look.
  const PictureEdit* edit = nullptr;
  if (const auto* editable = std::get_if<Read>(&reading)) edit = &editable->edit;
  if (const auto* shown = std::get_if<ReadOnly>(&reading)) edit = &shown->edit;
  EXPECT_EQ(edit ? edit->annotations.size() : 0u, GetParam().marks);
}

// Takes a std::string and not a C string, because some cases hold a NUL inside and pass an
// explicit length; a plain literal would be cut off there.
std::function<std::string()> text(std::string bytes) {
  return [bytes] { return bytes; };
}

// A missing, null, zero or negative version reads like version 1, where oldestReader is ignored. A
// later version is shown read-only if its oldestReader is a whole number no greater than 1:
// version 5 with 0 is readOnly, version 3 with 2 is beyondThisVersion, and so is version 2 with
// 0.5 or "1". If the contents fail to decode, the version still decides: "annotations":5 is
// unreadable at version 1 but beyondThisVersion at version 3. Text that is not valid JSON is
// unreadable whatever version it names.
INSTANTIATE_TEST_SUITE_P(
    Documents, ReadingTest,
    ::testing::Values(
        // Versions and the oldest reader.
        DocumentCase{"versionOnly", text(R"({"version":1})"), read}, DocumentCase{"emptyObject", text("{}"), read},
        DocumentCase{"nullAnnotations", text(R"({"version":1,"annotations":null})"), read},
        DocumentCase{"nullVersion", text(document(R"("version":null)", arrowEntry)), read, 1},
        DocumentCase{"versionZero", text(document(R"("version":0)", arrowEntry)), read, 1},
        DocumentCase{"versionNegative", text(document(R"("version":-4)", arrowEntry)), read, 1},
        DocumentCase{"versionWholeFloat", text(document(R"("version":1.0)", arrowEntry)), read, 1},
        DocumentCase{"oldestReaderIgnoredAtOne", text(R"({"version":1,"oldestReader":5})"), read},
        DocumentCase{"laterWithoutOldest", text(document(R"("version":2)", arrowEntry)), beyondThisVersion},
        DocumentCase{"laterOldestOne", text(document(R"("version":2,"oldestReader":1)", arrowEntry)), readOnly, 1},
        DocumentCase{"laterOldestText", text(document(R"("version":2,"oldestReader":"1")", arrowEntry)),
                     beyondThisVersion},
        DocumentCase{"laterOldestFraction", text(document(R"("version":2,"oldestReader":0.5)", arrowEntry)),
                     beyondThisVersion},
        DocumentCase{"muchLaterOldestZero", text(document(R"("version":5,"oldestReader":0)", arrowEntry)), readOnly, 1},
        DocumentCase{"laterOldestTwo", text(R"({"version":3,"oldestReader":2})"), beyondThisVersion},
        DocumentCase{"versionText", text(R"({"version":"1"})"), unreadable},
        DocumentCase{"versionFraction", text(R"({"version":1.5})"), unreadable},
        DocumentCase{"versionBoolean", text(R"({"version":true})"), unreadable},
        DocumentCase{"versionBeyondInteger", text(R"({"version":18446744073709551615})"), unreadable},
        // Documents that do not decode: later ones are told from damaged ones by their version.
        DocumentCase{"annotationsNotArrayAtOne", text(R"({"version":1,"annotations":5})"), unreadable},
        DocumentCase{"annotationsNotArrayLater", text(R"({"version":3,"annotations":5})"), beyondThisVersion},
        DocumentCase{"badCropNoVersion", text(R"({"crop":[1,2]})"), unreadable},
        DocumentCase{"badCropLater", text(R"({"version":2,"crop":"all"})"), beyondThisVersion},
        DocumentCase{"notJSON", text("{\"version\":1"), unreadable}, DocumentCase{"empty", text(""), unreadable},
        DocumentCase{"topLevelArray", text("[1]"), unreadable},
        DocumentCase{"trailingText", text(R"({"version":1} x)"), unreadable},
        // The parser takes a NUL for the end of its input; bytes after one must still count.
        DocumentCase{"nulThenGarbage", text(std::string("{\"annotations\":[]}\0garbage", 26)), unreadable},
        DocumentCase{"nulAtEnd", text(std::string("{\"version\":1}\0", 14)), unreadable},
        DocumentCase{"nulLaterThenGarbage", text(std::string("{\"version\":2}\0x", 15)), unreadable},
        DocumentCase{"invalidUTF8", text("{\"version\":1,\"x\":\"\xff\"}"), unreadable},
        DocumentCase{"numberBeyondFloat", text(R"({"version":1,"x":1e400})"), unreadable},
        DocumentCase{"versionOfThirtyDigits", text(R"({"version":123456789012345678901234567890})"), unreadable},
        // A key twice: either reading would lose what the other holds.
        DocumentCase{"annotationsTwice", text(R"({"annotations":[],"version":1,"annotations":[]})"), unreadable},
        DocumentCase{"keyTwiceInsideAMark",
                     text(document("", entry(R"({"arrow":{"from":[1,2],"to":[3,4],"from":[5,6]}})"))), unreadable},
        DocumentCase{"tooDeep", [] { return R"({"version":1,"annotations":[)" + nested(600) + "]}"; }, unreadable},
        DocumentCase{"deepButAllowed", [] { return R"({"version":1,"x":)" + nested(500) + "}"; }, read},
        DocumentCase{"atSizeCap",
                     [] {
                       // This opening is 18 bytes and leaves a string open. The filling is the cap
                       // less those 18 and less 2 for the closing quote and brace, so the document
                       // is exactly largestSidecar bytes. The next case fills with the whole cap
                       // and ends up 20 bytes over.
                       const std::string head = R"({"version":1,"x":")";
                       return head + std::string(largestSidecar - head.size() - 2, 'x') + "\"}";
                     },
                     read},
        DocumentCase{"overSizeCap", [] { return R"({"version":1,"x":")" + std::string(largestSidecar, 'x') + "\"}"; },
                     unreadable},
        // Entry counts and list limits.
        DocumentCase{"tenThousandMarks", [] { return document(R"("version":1)", repeatedEntries(10'000, arrowEntry)); },
                     read, 10'000},
        DocumentCase{"tenThousandAndOneAtOne",
                     [] { return document(R"("version":1)", repeatedEntries(10'001, arrowEntry)); }, unreadable},
        DocumentCase{"tenThousandAndOneLater",
                     [] { return document(R"("version":3)", repeatedEntries(10'001, arrowEntry)); }, beyondThisVersion},
        DocumentCase{"tenThousandAndOneUnknown",
                     [] { return document(R"("version":1)", repeatedEntries(10'001, R"({"hides":false})")); },
                     unreadable},
        DocumentCase{"textUnitsAtLimit", [] { return document("", repeatedEntries(5, textEntry(100'000))); }, read, 5},
        DocumentCase{"textUnitsOverLimit",
                     [] { return document("", repeatedEntries(5, textEntry(100'000)) + "," + textEntry(1)); },
                     unreadable},
        DocumentCase{
            "textUnitsOverLimitLater",
            [] { return document(R"("version":2)", repeatedEntries(5, textEntry(100'000)) + "," + textEntry(1)); },
            beyondThisVersion},
        // Entries this version cannot use.
        DocumentCase{"extraKeyBesideCase", text(document("", entry(R"({"arrow":{"from":[1,2],"to":[3,4]},"note":1})"))),
                     read, 1},
        DocumentCase{"twoCaseKeys", text(document("", entry(R"({"arrow":{"from":[1,2],"to":[3,4]},"pen":{"_0":[]}})"))),
                     beyondThisVersion},
        DocumentCase{"noCaseKey", text(document("", entry(R"({"star":{}})"))), beyondThisVersion},
        DocumentCase{"unknownSaysNotHiding", text(document("", arrowEntry + R"(,{"hides":false,"shape":{"star":{}}})")),
                     read, 1},
        DocumentCase{"unknownSaysHiding", text(document("", R"({"hides":true,"shape":{"star":{}}})")),
                     beyondThisVersion},
        DocumentCase{"hidesNotBoolean", text(document("", R"({"hides":"no"})")), beyondThisVersion},
        DocumentCase{"hidingEntryInReadOnlyLater",
                     text(document(R"("version":2,"oldestReader":1)", R"({"hides":true})")), beyondThisVersion},
        DocumentCase{"bareNumber", text(document("", "7")), beyondThisVersion},
        DocumentCase{"bareText", text(document("", R"("arrow")")), beyondThisVersion},
        DocumentCase{"blurBeyondLimits", text(document("", entry(R"({"blur":{"_0":[[2000000,0],[5,5]]}})"))),
                     beyondThisVersion},
        DocumentCase{
            "blockWithLineWidthBeyondLimits",
            text(document("",
                          entry(R"({"block":{"_0":[[0,0],[5,5]]}})",
                                R"({"color":{"red":1,"green":0,"blue":0,"alpha":1},"lineWidth":-1,"fontSize":20})"))),
            beyondThisVersion},
        DocumentCase{"rectangleBeyondLimitsLeftOut",
                     text(document("", arrowEntry + "," + entry(R"({"rectangle":{"_0":[[2000000,0],[5,5]]}})"))), read,
                     1},
        DocumentCase{
            "unknownArrowHeads",
            text(document(
                "",
                entry(
                    R"({"arrow":{"from":[1,2],"to":[3,4]}})",
                    R"({"color":{"red":1,"green":0,"blue":0,"alpha":1},"lineWidth":4,"fontSize":20,"arrowHeads":"start"})"))),
            beyondThisVersion},
        DocumentCase{
            "dashedAsNumber",
            text(document(
                "",
                entry(R"({"step":{"center":[1,2]}})",
                      R"({"color":{"red":1,"green":0,"blue":0,"alpha":1},"lineWidth":4,"fontSize":20,"isDashed":1})"))),
            beyondThisVersion},
        DocumentCase{"colourMissingAlpha",
                     text(document("", entry(R"({"step":{"center":[1,2]}})",
                                             R"({"color":{"red":1,"green":0,"blue":0},"lineWidth":4,"fontSize":20})"))),
                     beyondThisVersion},
        DocumentCase{"pointWithThreeNumbers", text(document("", entry(R"({"step":{"center":[1,2,3]}})"))), read, 1},
        DocumentCase{"pointWithOneNumber", text(document("", entry(R"({"step":{"center":[1]}})"))), beyondThisVersion},
        DocumentCase{"pointWithNull", text(document("", entry(R"({"step":{"center":[1,null]}})"))), beyondThisVersion},
        DocumentCase{"lowerCaseId",
                     text(document("", entry(R"({"step":{"center":[1,2]}})", style,
                                             "\"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d\""))),
                     read, 1},
        DocumentCase{"idInBraces",
                     text(document("", entry(R"({"step":{"center":[1,2]}})", style,
                                             "\"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}\""))),
                     beyondThisVersion},
        DocumentCase{"idMissing", text(document("", R"({"shape":{"step":{"center":[1,2]}},"style":)" + style + "}")),
                     beyondThisVersion}),
    VorellTest::CaseName());

TEST(AnnotationStorage, CopiesOfADocumentShareItsLargeUnknownEntries) {
  // The unknown entry comes first and is large, so a copy of its text for every holder would be
  // costly. It says "hides":false, which lets the arrow after it still be shown.
  const std::string bytes =
      document(R"("version":1)", R"({"hides":false,"points":[)" + repeatedEntries(100'000, "0") + "]}," + arrowEntry);
  const Found found = decodeFile(bytes);
  ASSERT_TRUE(std::holds_alternative<File>(found));

  // A reader's cache, a reading and the next write each hold the document.
  const Found copy = found;
  const auto& unknown = std::get<Kept::Unknown>(std::get<File>(found).annotations[0].entry);
  const auto& copied = std::get<Kept::Unknown>(std::get<File>(copy).annotations[0].entry);
  // The edit holds just the arrow, so the unknown entry can reach the new file only through the
  // second argument, the file that was read.
  const auto written = File::forWriting(std::get<File>(found).edit(), &std::get<File>(found));
  // Expects the carried entry after the marks, although it was read before the arrow. Were the old
  // order kept, the last entry would be a known mark and std::get would throw.
  const auto& carried = std::get<Kept::Unknown>(written.annotations.back().entry);

  // These two compare the holders of the text, without reaching into them; the last check
  // dereferences one to look at the characters.
  EXPECT_EQ(copied.text, unknown.text);
  EXPECT_EQ(carried.text, unknown.text);
  EXPECT_EQ(*unknown.text, R"({"hides":false,"points":[)" + repeatedEntries(100'000, "0") + "]}");
}

TEST(AnnotationStorage, FoundCasesOutsideADocumentMapToTheirReadings) {
  // Both file names must come through, each in its own place, since the comparison covers them.
  EXPECT_EQ(readingOf(Differs{"a.vorell.json", "a.orbek.json"}),
            Reading(DiffersUnderTwoNames{"a.vorell.json", "a.orbek.json"}));
  EXPECT_EQ(readingOf(NoFile{}), Reading(NoFile{}));
  EXPECT_EQ(readingOf(LaterUnread{}), Reading(BeyondThisVersion{}));
  EXPECT_EQ(readingOf(Unreadable{}), Reading(Unreadable{}));
}

TEST(AnnotationStorage, DecodesEveryFieldOfAMark) {
  const std::string bytes = document(
      R"("crop":[[1,2,9],[30.5,40]])",
      entry(
          R"({"arrow":{"from":[1.5,-2],"to":[3,4]}})",
          R"({"color":{"red":0.25,"green":0.5,"blue":0.75,"alpha":0.5},"lineWidth":0,"fontSize":8,"isDashed":true,"arrowHeads":"both"})") +
          "," +
          entry(
              R"({"text":{"origin":[5,6],"string":"a/b \"c\" \u00e9"}})",
              R"({"color":{"red":1,"green":1,"blue":1,"alpha":1},"lineWidth":4,"fontSize":20,"isDashed":null,"arrowHeads":null})",
              "\"00000000-0000-0000-0000-000000000001\""));

  const Reading reading = readingOf(decodeFile(bytes));

  ASSERT_TRUE(std::holds_alternative<Read>(reading));
  const PictureEdit& edit = std::get<Read>(reading).edit;
  EXPECT_EQ(edit.crop, (PictureRect{1, 2, 30.5, 40}));
  ASSERT_EQ(edit.annotations.size(), 2u);
  EXPECT_EQ(edit.annotations[0].get(),
            Annotation(QUuid::fromString(QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D")),
                       Annotation::Arrow{{1.5, -2}, {3, 4}},
                       AnnotationStyle{{0.25, 0.5, 0.75, 0.5}, 0, 8, true, ArrowHeads::both}));
  // isDashed and arrowHeads are null in this entry and come out as false and end, the values used
  // when there is nothing to read.
  EXPECT_EQ(edit.annotations[1].get(),
            Annotation(QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-000000000001")),
                       Annotation::Text{{5, 6}, QString::fromUtf8("a/b \"c\" \u00e9")},
                       AnnotationStyle{{1, 1, 1, 1}, 4, 20, false, ArrowHeads::end}));
}

TEST(AnnotationStorage, DecodingErrorsCarryTheirDescriptions) {
  // Each entry is a bare 0 and could never be a mark, yet the limit still applies: it counts
  // entries, not usable marks. decodeDocument is called directly because it hands back the error's
  // text.
  const auto tooMany = decodeDocument(document("", repeatedEntries(10'001, "0")));
  const auto twoKeysText = JSONDocument::read(R"({"arrow":{},"pen":{}})", {1024});
  const auto noKeyText = JSONDocument::read(R"({"circle":{}})", {1024});
  // Two known shape keys and no known key give the same message. Keys that name no shape do not
  // count, so "circle" is the same as none.
  const auto twoKeys = MarkCoding::decodeShape(std::get<JSONDocument>(twoKeysText).root());
  const auto noKey = MarkCoding::decodeShape(std::get<JSONDocument>(noKeyText).root());

  EXPECT_EQ(tooMany, (Decoded<File>(DecodingError{"more marks than a picture may have"})));
  EXPECT_EQ(twoKeys, (Decoded<Annotation::Shape>(DecodingError{"Invalid number of keys found, expected one."})));
  EXPECT_EQ(noKey, (Decoded<Annotation::Shape>(DecodingError{"Invalid number of keys found, expected one."})));
}

TEST(AnnotationStorage, EveryUnusableEntryIsKeptAsItsText) {
  // Written with odd spacing, shape before hides and 5.0 as the number, so that the test can tell
  // whether the original bytes or a rewritten form is kept.
  const std::string unknownEntry = R"({ "shape" : {"star":{"points":5.0}}, "hides":false })";

  const Found found = decodeFile(document("", arrowEntry + "," + unknownEntry + ",7"));

  ASSERT_TRUE(std::holds_alternative<File>(found));
  const File& file = std::get<File>(found);
  ASSERT_EQ(file.annotations.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<Kept::Known>(file.annotations[0].entry));
  // The kept text is the entry written afresh: no spaces, keys in alphabetical order, and 5.0 as
  // 5. The flag is false because the entry says it hides nothing.
  EXPECT_EQ(file.annotations[1], Kept::unknown(R"({"hides":false,"shape":{"star":{"points":5}}})", false));
  // A bare number cannot say whether it hides something, so it is flagged as hiding. readingOf
  // answers beyondThisVersion for a document with such an entry.
  EXPECT_EQ(file.annotations[2], Kept::unknown("7", true));
}

}  // namespace
