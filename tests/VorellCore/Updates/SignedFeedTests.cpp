/*
 * Checks which release counts as newer than the running one, and how large the structure of a
 * signed feed may grow before it is refused. The limit cases build a feed, sign it with a fixed
 * key and read it back with the matching public key. A refusal therefore comes from the structure
 * and not from a bad signature.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Updates/SignedFeed.h"
#include "VorellCore/Updates/TrialFeed.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vorell;

namespace {

struct NewerCase {
  const char* name;
  const char* version;
  const char* build;
  bool newer;
  // GoogleTest finds this by argument-dependent lookup and prints the row's name in failure
  // messages instead of its raw bytes.
  friend void PrintTo(const NewerCase& row, std::ostream* out) { *out << row.name; }
};

class SignedFeedNewerTest : public ::testing::TestWithParam<NewerCase> {};

// Against a running 2.9 (300).
TEST_P(SignedFeedNewerTest, ComparesVersionsByNumberThenTheBuild) {
  // The offered version and build come first, the running ones second; swapping the pairs would
  // reverse the question.
  EXPECT_EQ(SignedFeed::isNewer(QString::fromLatin1(GetParam().version), QString::fromLatin1(GetParam().build),
                                QStringLiteral("2.9"), QStringLiteral("300")),
            GetParam().newer);
}

// The parts of a version compare as numbers: 2.10 beats 2.9 because 10 is above 9, though as text
// it would sort lower. A missing part equals zero, so 2.9.0 ties with 2.9 and the build decides. A
// higher build never rescues an older version, and a build that is no number does not count as
// later.
INSTANTIATE_TEST_SUITE_P(Releases, SignedFeedNewerTest,
                         ::testing::Values(NewerCase{"higherMinor", "2.10", "1", true},
                                           NewerCase{"sameVersionLaterBuild", "2.9", "301", true},
                                           NewerCase{"sameVersionAndBuild", "2.9", "300", false},
                                           NewerCase{"trailingZeroSameBuild", "2.9.0", "300", false},
                                           NewerCase{"olderVersionLaterBuild", "2.8", "999", false},
                                           NewerCase{"sameVersionUnreadableBuild", "2.9", "beta", false},
                                           NewerCase{"nextMajor", "3", "1", true}),
                         VorellTest::CaseName{});

// A signed feed of one release, with attributes on its channel, elements nested around the
// enclosure, and markup set aside before the item.
QByteArray feedWith(int attributes, int nesting, const QByteArray& aside = {}) {
  QByteArray channel;
  // The names a0, a1 and so on differ because XML forbids repeating an attribute on one element.
  for (int index = 0; index < attributes; ++index) channel += " a" + QByteArray::number(index) + "=\"v\"";
  // Ed25519 signatures are 64 bytes long, so this filler has the right shape for the enclosure.
  // The signature over the whole feed is added later by the test.
  const QByteArray signature = QByteArray(64, '\x01').toBase64();
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel" + channel + ">" + aside +
         "<item><title>2.1</title><pubDate>Mon, 02 Nov 2026 09:30:00 +0000</pubDate><version>310</version>"
         "<shortVersionString>2.1</shortVersionString>" +
         QByteArray("<x>").repeated(nesting) + QByteArray("</x>").repeated(nesting) +
         "<enclosure url=\"https://127.0.0.1/r.tar.gz\" length=\"64\" edSignature=\"" + signature +
         "\"/></item></channel></rss>\n";
}

struct LimitCase {
  const char* name;
  // A function rather than the bytes, so that a large feed is built only when its case runs.
  std::function<QByteArray()> feed;
  bool readable;
  friend void PrintTo(const LimitCase& row, std::ostream* out) { *out << row.name; }
};

class SignedFeedLimitTest : public ::testing::TestWithParam<LimitCase> {};

// rss, channel and item are three levels: 29 more reach the depth limit of 32.
TEST_P(SignedFeedLimitTest, RefusesAFeedPastTheAttributeOrDepthLimitEvenWhenSigned) {
  const QByteArray key(32, '\x07');
  // Signing comes after the feed is complete, because the signature covers its bytes. If signing
  // failed, std::get would throw and the case would fail here.
  const QByteArray feed = std::get<QByteArray>(TrialFeed::signedWithComment(GetParam().feed(), key));
  // Keeps the size limit out of the result: an oversized feed could be refused without its
  // attributes or depth being looked at.
  ASSERT_LE(feed.size(), SignedFeed::sizeLimit);
  const QByteArray publicKey = QByteArray::fromBase64(TrialFeed::publicKeyText(key)->toLatin1());

  const auto read = SignedFeed::read(feed, publicKey);

  if (GetParam().readable) {
    // The assertion stops the test before std::get could throw on the other alternative.
    ASSERT_TRUE(std::holds_alternative<SignedFeed::Release>(read));
    EXPECT_EQ(std::get<SignedFeed::Release>(read).build, QStringLiteral("310"));
  } else {
    ASSERT_TRUE(std::holds_alternative<SignedFeed::Refusal>(read));
    EXPECT_EQ(std::get<SignedFeed::Refusal>(read), SignedFeed::Refusal::unreadable);
  }
}

// The attribute limit applies to each element: the channel alone may reach it while rss and the
// enclosure carry attributes of their own. For depth, a nesting of 32 - 3 = 29 ends exactly at
// level 32, and 30 goes one past it. A self-closing element ends at once, so a thousand in a row
// stay at the same level.
INSTANTIATE_TEST_SUITE_P(
    Feeds, SignedFeedLimitTest,
    ::testing::Values(LimitCase{"plain", [] { return feedWith(0, 0); }, true},
                      LimitCase{"attributesAtTheLimit", [] { return feedWith(SignedFeed::attributeLimit, 0); }, true},
                      LimitCase{"attributesPastTheLimit", [] { return feedWith(SignedFeed::attributeLimit + 1, 0); },
                                false},
                      LimitCase{"sixtyThousandAttributes", [] { return feedWith(60'000, 0); }, false},
                      LimitCase{"depthAtTheLimit", [] { return feedWith(0, SignedFeed::depthLimit - 3); }, true},
                      LimitCase{"depthPastTheLimit", [] { return feedWith(0, SignedFeed::depthLimit - 2); }, false},
                      LimitCase{"hundredThousandDeep", [] { return feedWith(0, 100'000); }, false},
                      // Equals signs and tags in values, comments, text and character data are no attributes
                      // and no levels.
                      LimitCase{"markupInValuesCommentsAndText",
                                [] {
                                  const QByteArray many = QByteArray("<y a=1 b='2'>").repeated(100);
                                  // The quoted value holds a closing angle bracket that must not
                                  // end the tag early. The unclosed y tags appear only in a
                                  // comment, character data and a processing instruction, where
                                  // XML sees no elements.
                                  return feedWith(2, 0,
                                                  "<title a='x=y>z'>a=b c=d " + QByteArray("= ").repeated(200) +
                                                      "</title><!-- " + many + " --><copyright><![CDATA[" + many +
                                                      "]]></copyright><?note " + many + " ?>");
                                },
                                true},
                      LimitCase{"selfClosingElementsAddNoDepth",
                                [] { return feedWith(0, 0, QByteArray("<z/>").repeated(1000)); }, true}),
    VorellTest::CaseName{});

}  // namespace
