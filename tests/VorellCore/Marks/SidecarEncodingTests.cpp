/*
 * Pins the exact bytes that marks, crops and unknown entries take in a sidecar, and the edits for
 * which no bytes are produced. Golden rows compare File::encoded() with whole literal documents.
 * The other tests mostly take an edit through File::forWriting and encodedForWriting, then read
 * the bytes back with decodeFile. A file decoded earlier can be handed to forWriting, which is how
 * entries that were not understood reach the new document. A refused edit shows as an empty
 * optional.
 */
#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"
#include "VorellCore/Marks/AnnotationStorage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

using namespace Vorell;
using namespace Vorell::AnnotationStorage;

namespace {

// Fixed, so that the expected documents can be literals. It is given in lower case here but must
// be written in upper case.
const QUuid firstId = QUuid::fromString(QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"));

constexpr AnnotationStyle plain{{1, 0, 0, 1}, 4, 20, false, ArrowHeads::end};
// Must match plain value for value. Keys stand in alphabetical order, not in the order of the
// struct's fields, and whole numbers have no fraction: 4, not 4.0.
constexpr const char* plainStyle =
    R"("style":{"arrowHeads":"end","color":{"alpha":1,"blue":0,"green":0,"red":1},"fontSize":20,"isDashed":false,"lineWidth":4})";

// Leaves the mark's object open after the style; the golden test adds the closing brace.
std::string withPlainStyle(const char* shape) {
  return std::string(shape) + "," + plainStyle;
}

struct GoldenCase {
  const char* name;
  Annotation::Shape shape;
  AnnotationStyle style;
  // The text from the value of "shape" to the end of the style, not a whole document.
  std::string expected;
};

class GoldenMarkTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenMarkTest, WritesTheMarkByteForByte) {
  File file;
  file.annotations.push_back(Kept::known(Annotation(firstId, GetParam().shape, GetParam().style)));

  EXPECT_EQ(file.encoded(), std::string(R"({"annotations":[{"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","shape":)") +
                                GetParam().expected + R"(}],"version":1})");
}

// A rectangle is written as two pairs, origin then size, and a negative width stays: {0.1, 0.2,
// -30, 40} gives [[0.1,0.2],[-30,40]]. 1e-7 becomes 1e-07, while 123456789.125 is written out in
// full. The text row uses an ordinary literal because a raw one would not turn \xc3\xa9 into the
// two UTF-8 bytes expected for the accent; the slash stays unescaped.
INSTANTIATE_TEST_SUITE_P(
    Shapes, GoldenMarkTest,
    ::testing::Values(
        GoldenCase{"arrow", Annotation::Arrow{{1.5, -2}, {3, 4}}, plain,
                   withPlainStyle(R"({"arrow":{"from":[1.5,-2],"to":[3,4]}})")},
        GoldenCase{
            "rectangleDashedBoth", Annotation::Rectangle{{0.1, 0.2, -30, 40}},
            AnnotationStyle{{0.25, 0.5, 0.75, 0.5}, 2.5, 12, true, ArrowHeads::both},
            R"({"rectangle":{"_0":[[0.1,0.2],[-30,40]]}},)"
            R"("style":{"arrowHeads":"both","color":{"alpha":0.5,"blue":0.75,"green":0.5,"red":0.25},"fontSize":12,"isDashed":true,"lineWidth":2.5})"},
        GoldenCase{"textWithSlashQuoteAndAccent", Annotation::Text{{5, 6}, QString::fromUtf8("a/b \"c\"\n\u00e9\\")},
                   plain, withPlainStyle("{\"text\":{\"origin\":[5,6],\"string\":\"a/b \\\"c\\\"\\n\xc3\xa9\\\\\"}}")},
        GoldenCase{
            "penNone", Annotation::Pen{{{1, 2}, {3, 4}}}, AnnotationStyle{{0, 0, 0, 1}, 1, 1, false, ArrowHeads::none},
            R"({"pen":{"_0":[[1,2],[3,4]]}},)"
            R"("style":{"arrowHeads":"none","color":{"alpha":1,"blue":0,"green":0,"red":0},"fontSize":1,"isDashed":false,"lineWidth":1})"},
        GoldenCase{"step", Annotation::Step{{1e-7, 123456789.125}}, plain,
                   withPlainStyle(R"({"step":{"center":[1e-07,123456789.125]}})")},
        GoldenCase{"ellipse", Annotation::Ellipse{{1, 2, 3, 4}}, plain,
                   withPlainStyle(R"({"ellipse":{"_0":[[1,2],[3,4]]}})")},
        GoldenCase{"blur", Annotation::Blur{{1, 2, 3, 4}}, plain, withPlainStyle(R"({"blur":{"_0":[[1,2],[3,4]]}})")},
        GoldenCase{"block", Annotation::Block{{1, 2, 3, 4}}, plain,
                   withPlainStyle(R"({"block":{"_0":[[1,2],[3,4]]}})")},
        GoldenCase{"highlight", Annotation::Highlight{{1, 2, 3, 4}}, plain,
                   withPlainStyle(R"({"highlight":{"_0":[[1,2],[3,4]]}})")}),
    VorellTest::CaseName());

// The version written is 1 although the field holds 7, and oldestReader is left out although it is
// set. A missing crop leaves no key at all.
TEST(SidecarEncoding, CropOnlyWhenPresentAndNeverTheOldestReader) {
  File cropOnly;
  cropOnly.crop = PictureRect{1, 2, 3.5, 4};
  cropOnly.oldestReader = 1;
  cropOnly.version = 7;
  File nothing;

  EXPECT_EQ(cropOnly.encoded(), R"({"annotations":[],"crop":[[1,2],[3.5,4]],"version":1})");
  EXPECT_EQ(nothing.encoded(), R"({"annotations":[],"version":1})");
}

TEST(SidecarEncoding, UnknownEntriesAreWrittenBackAfterTheMarksUnchanged) {
  // The keys are deliberately out of order, and the integers would suffer as doubles:
  // 9007199254740993 is 2^53 + 1, which no double holds, and 12345678901234567890 fits only the
  // unsigned 64-bit form.
  const std::string unknownEntry =
      R"({"z":{"big":12345678901234567890,"exact":9007199254740993,"neg":-9223372036854775808},"hides":false,"a":[0.1,1e+300,"x/y",null,true]})";
  const std::string original =
      R"({"version":1,"annotations":[)" + unknownEntry + R"(,{"hides":false}],"oldestReader":1,"future":{"k":1}})";
  const Found found = decodeFile(original);
  ASSERT_TRUE(std::holds_alternative<File>(found));
  PictureEdit edit;
  edit.annotations.push_back(Annotation(firstId, Annotation::Step{{1, 2}}, plain));

  // The edit supplies the marks and the decoded file supplies the unknown entries, which follow in
  // their old order. The document's own "future" and "oldestReader" are not carried over.
  const File written = File::forWriting(edit, &std::get<File>(found));
  const auto bytes = written.encodedForWriting();

  ASSERT_TRUE(bytes);
  // Unchanged means the values: the entry's keys come out sorted as a, hides, z.
  EXPECT_EQ(
      *bytes,
      std::string(
          R"({"annotations":[{"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","shape":{"step":{"center":[1,2]}},)") +
          plainStyle +
          R"(},{"a":[0.1,1e+300,"x/y",null,true],"hides":false,"z":{"big":12345678901234567890,"exact":9007199254740993,"neg":-9223372036854775808}},{"hides":false}],"version":1})");
  const Found again = decodeFile(*bytes);
  ASSERT_TRUE(std::holds_alternative<File>(again));
  // The new mark takes index 0, so the first unknown entry has moved from 0 to 1.
  EXPECT_EQ(std::get<File>(again).annotations[1], std::get<File>(found).annotations[0]);
}

// A later version may write numbers no 64-bit form holds exactly; written back as their nearest
// float they would change, so they are kept as they were written.
TEST(SidecarEncoding, NumbersWithoutAnExactFormAreWrittenBackAsTheyWere) {
  const std::string fixture = VorellTest::readFile(VORELL_TEST_FIXTURES "/sidecars/unknown-numbers.json");
  const Found found = decodeFile(fixture);
  ASSERT_TRUE(std::holds_alternative<File>(found));
  PictureEdit edit = std::get<File>(found).edit();
  edit.annotations.push_back(Annotation(firstId, Annotation::Step{{1, 2}}, plain));

  const auto bytes = File::forWriting(edit, &std::get<File>(found)).encodedForWriting();

  ASSERT_TRUE(bytes);
  // 18446744073709551616 is 2^64, one past the unsigned range. As doubles, 1e-400 would become 0
  // and the last number would shorten to 0.1.
  for (const char* number : {"123456789012345678901234567890", "-123456789012345678901234567890",
                             "18446744073709551616", "1e-400", "0.1000000000000000055511151231257827"}) {
    // The colon and comma make the whole number match, so a longer one containing the same digits,
    // or the negative twin, cannot pass for it.
    EXPECT_NE(bytes->find(std::string(":") + number + ","), std::string::npos) << number;
  }
  // The unknown numbers must not disturb the reading either: it holds just the edit that was
  // written.
  EXPECT_EQ(readingOf(decodeFile(*bytes)), Reading(Read{edit}));
}

// The values sit at edges: 1.0 / 3 needs all its digits, the second character of the text lies
// outside the 16-bit range, the pen has no points, and the highlight has a negative zero, the
// smallest positive double and a negative height.
TEST(SidecarEncoding, EveryMarkSurvivesARoundTrip) {
  PictureEdit edit;
  edit.crop = PictureRect{0.1, 0.2, 300.3, 400.4};
  edit.annotations.push_back(Annotation(Annotation::Arrow{{0.1, 0.2}, {1.0 / 3, -2}}, plain));
  edit.annotations.push_back(Annotation(Annotation::Text{{1, 2}, QString::fromUtf8("\u6f22\U0001F600")}, plain));
  edit.annotations.push_back(
      Annotation(Annotation::Pen{}, AnnotationStyle{{0.3, 0.6, 0.9, 0.1}, 0, 1000, true, ArrowHeads::none}));
  edit.annotations.push_back(Annotation(Annotation::Highlight{{-0.0, 5e-324, 1e6, -1e6}}, plain));

  // With no earlier file there are no unknown entries to carry over.
  const auto bytes = File::forWriting(edit, nullptr).encodedForWriting();

  ASSERT_TRUE(bytes);
  EXPECT_EQ(readingOf(decodeFile(*bytes)), Reading(Read{edit}));
}

struct RefusalCase {
  const char* name;
  // A function, so that the large edits are built when their test runs and not while the table is
  // set up.
  std::function<PictureEdit()> edit;
};

class WriteRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(WriteRefusalTest, WritesNothing) {
  EXPECT_FALSE(File::forWriting(GetParam().edit(), nullptr).encodedForWriting().has_value());
}

// The default style is the one the golden rows write, so a refusal comes from the shape.
PictureEdit oneMark(Annotation::Shape shape, AnnotationStyle style = plain) {
  PictureEdit edit;
  edit.annotations.push_back(Annotation(std::move(shape), style));
  return edit;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, WriteRefusalTest,
    ::testing::Values(
        RefusalCase{"markBeyondLimits",
                    [] {
                      return oneMark(Annotation::Step{{2e6, 0}});
                    }},
        RefusalCase{
            "colourNotANumber",
            [] {
              return oneMark(Annotation::Step{{1, 1}}, AnnotationStyle{{NAN, 0, 0, 1}, 4, 20, false, ArrowHeads::end});
            }},
        RefusalCase{"tooManyMarks",
                    [] {
                      PictureEdit edit;
                      // One more than the 10,000 marks that the size test below finds storable.
                      edit.annotations.assign(10'001, Annotation(Annotation::Step{{1, 1}}, plain));
                      return edit;
                    }},
        RefusalCase{"tooManyPenPoints", [] { return oneMark(Annotation::Pen{std::vector<PicturePoint>(250'001)}); }}),
    VorellTest::CaseName());

TEST(SidecarEncoding, BytesBeyondTheSidecarCapAreRefused) {
  // Marks within every limit can still make a document larger than a sidecar may be:
  // escaped control characters take six bytes each, long coordinates over twenty.
  PictureEdit edit;
  // At six bytes a character, these five texts alone take 5 × 100,000 × 6 = 3,000,000 bytes.
  for (int i = 0; i < 5; ++i) {
    edit.annotations.push_back(Annotation(Annotation::Text{{0, 0}, QString(100'000, QChar(1))}, plain));
  }
  const double longNumber = -0.00012345678901234567;
  // Ten pens of 25,000 points make 250,000 points, or 500,000 coordinates of over twenty bytes
  // each: more than 10,000,000 bytes.
  for (int i = 0; i < 10; ++i) {
    edit.annotations.push_back(
        Annotation(Annotation::Pen{std::vector<PicturePoint>(25'000, {longNumber, longNumber})}, plain));
  }
  // Fifteen marks are in the list already, so this adds 9,985 steps and stops at exactly 10,000.
  while (edit.annotations.size() < 10'000) {
    edit.annotations.push_back(Annotation(Annotation::Step{{longNumber, longNumber}}, plain));
  }
  // Without this the refusal below could come from a limit on the marks and would prove nothing
  // about size.
  ASSERT_TRUE(PictureEdit::isStorable(edit.annotations));
  PictureEdit smaller = edit;
  // Keeps the first ten marks: the five texts and half of the pens.
  smaller.annotations.erase(smaller.annotations.begin() + 10, smaller.annotations.end());

  // Every mark and the list are within their limits, so only the size can refuse it.
  EXPECT_FALSE(File::forWriting(edit, nullptr).encodedForWriting().has_value());
  // The counterpart to the refusal: the same kinds of texts and pens can be written once the
  // document is smaller.
  EXPECT_TRUE(File::forWriting(smaller, nullptr).encodedForWriting().has_value());
}

}  // namespace
