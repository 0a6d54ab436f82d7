/*
 * Checks the making of a trial feed: filling an item template, writing its date, deriving the
 * public key text and appending a signature comment. Rendering is tried with one valid template
 * and several faulty variants of it. Signing is compared with a published Ed25519 vector and then
 * checked independently through OpenSSL with a fresh key.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Updates/TrialFeed.h"

#include <openssl/evp.h>

#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

using namespace Vorell;

namespace {

// VERSION appears twice and every other placeholder once, which is the form that rendering
// accepts; the faulty templates are derived from this text.
const QString entry = QStringLiteral(
    "<item><title>Version {{VERSION}}</title><pubDate>{{DATE}}</pubDate>"
    "<version>{{BUILD}}</version><shortVersionString>{{VERSION}}</shortVersionString>"
    "<minimumSystemVersion>{{MINIMUM_SYSTEM}}</minimumSystemVersion>"
    "<description>{{NOTES}}</description>"
    "<enclosure url=\"{{ENCLOSURE}}\" length=\"{{LENGTH}}\" edSignature=\"{{SIGNATURE}}\"/></item>");

// The values hold characters that XML must escape, an entity that is already written out, and a
// placeholder inside the notes, so that a second escaping or filling pass would show.
TrialFeed::Item sampleItem() {
  TrialFeed::Item item;
  item.version = QStringLiteral("2.1 <beta> & co");
  item.build = QStringLiteral("310");
  item.minimumSystemVersion = QStringLiteral("12.0");
  item.notes = QStringLiteral("Writes &lt; as it is, keeps {{DATE}} and \"quotes\" 'too'");
  item.enclosure = QStringLiteral("https://example.org/a?b=1&c=2");
  item.length = 1048576;
  item.edSignature = QStringLiteral("c2lnbmF0dXJl+/==");
  item.published = QDateTime(QDate(2025, 3, 1), QTime(0, 0), QTimeZone::utc());
  return item;
}

// The ampersand of the entity in the notes is escaped again, so a reader gets back the original
// characters. The DATE placeholder in the notes stays as written, because inserted values are not
// searched for placeholders.
TEST(TrialFeedTest, FillsEveryPlaceholderEscapedInOnePass) {
  const std::optional<QString> feed = TrialFeed::render(entry, sampleItem());

  ASSERT_TRUE(feed.has_value());
  EXPECT_EQ(
      *feed,
      QStringLiteral(
          "<item><title>Version 2.1 &lt;beta&gt; &amp; co</title><pubDate>Sat, 01 Mar 2025 00:00:00 +0000</pubDate>"
          "<version>310</version><shortVersionString>2.1 &lt;beta&gt; &amp; co</shortVersionString>"
          "<minimumSystemVersion>12.0</minimumSystemVersion>"
          "<description>Writes &amp;lt; as it is, keeps {{DATE}} and &quot;quotes&quot; &apos;too&apos;</description>"
          "<enclosure url=\"https://example.org/a?b=1&amp;c=2\" length=\"1048576\" "
          "edSignature=\"c2lnbmF0dXJl+/==\"/></item>"));
}

struct TemplateCase {
  const char* name;
  QString templateText;
  friend void PrintTo(const TemplateCase& row, std::ostream* out) { *out << row.name; }
};

class TrialFeedTemplateTest : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(TrialFeedTemplateTest, RefusesAFaultyTemplateWhole) {
  EXPECT_FALSE(TrialFeed::render(GetParam().templateText, sampleItem()).has_value());
}

QString withVersionOnce() {
  QString text = entry;
  // The 11 is the length of the placeholder: two braces, seven letters, two braces. Only the first
  // occurrence is replaced, which leaves one.
  return text.replace(text.indexOf(QStringLiteral("{{VERSION}}")), 11, QStringLiteral("1.0"));
}

// VERSION must occur exactly twice, so one and three are both refused. A missing or unknown
// placeholder and a single stray brace also make the whole template fail, rather than give a
// partly filled item.
INSTANTIATE_TEST_SUITE_P(Cases, TrialFeedTemplateTest,
                         ::testing::Values(TemplateCase{"versionOnce", withVersionOnce()},
                                           TemplateCase{"versionThrice", entry + QStringLiteral("{{VERSION}}")},
                                           TemplateCase{"noSignature",
                                                        QString(entry).remove(QStringLiteral("{{SIGNATURE}}"))},
                                           TemplateCase{"unknownPlaceholder", entry + QStringLiteral("{{FOO}}")},
                                           TemplateCase{"loneClosingBrace", entry + QStringLiteral("}")},
                                           TemplateCase{"loneOpeningBrace", QStringLiteral("{") + entry}),
                         VorellTest::CaseName{});

struct DateCase {
  const char* name;
  QDateTime moment;
  const char* text;
  friend void PrintTo(const DateCase& row, std::ostream* out) { *out << row.name; }
};

class FeedDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(FeedDateTest, WritesEnglishNamesInUTC) {
  EXPECT_EQ(TrialFeed::feedDate(GetParam().moment), QString::fromUtf8(GetParam().text));
}

// In the second row, 23:30:05 at five hours behind UTC becomes 04:30:05 on the next day, so
// weekday, day, month and year all change. Days and times keep their leading zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, FeedDateTest,
    ::testing::Values(DateCase{"midnightUTC", QDateTime(QDate(2025, 3, 1), QTime(0, 0), QTimeZone::utc()),
                               "Sat, 01 Mar 2025 00:00:00 +0000"},
                      DateCase{"otherZoneTurnedToUTC",
                               QDateTime(QDate(2024, 12, 31), QTime(23, 30, 5), QTimeZone(-5 * 3600)),
                               "Wed, 01 Jan 2025 04:30:05 +0000"},
                      DateCase{"sunday", QDateTime(QDate(2026, 12, 20), QTime(9, 8, 7), QTimeZone::utc()),
                               "Sun, 20 Dec 2026 09:08:07 +0000"}),
    VorellTest::CaseName{});

QByteArray fromHex(const char* hex) {
  return QByteArray::fromHex(QByteArray(hex));
}

// The first test vector of RFC 8032: its key, and its signature of the empty message.
const QByteArray rfcPrivateKey = fromHex("9d68b2611d09c6f951f6cec145ff2f35cd9047342d34e1508eb9f3485dc22c1f");
// The adjacent literals are joined before decoding: 128 hexadecimal digits give the 64 bytes of
// the signature.
const QByteArray rfcEmptySignature = fromHex(
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe2465"
    "5141438e7a100b");

// The 32 raw bytes become 44 Base64 characters, without any key container around them. A private
// key of 31 bytes gives no text.
TEST(TrialFeedTest, PublicKeyTextIsTheRawKeyInBase64) {
  EXPECT_EQ(TrialFeed::publicKeyText(rfcPrivateKey), QStringLiteral("11hLCZDwHlvIB/0NkXCSEl4bzoOlzvXilqQdgPbONFm="));
  EXPECT_FALSE(TrialFeed::publicKeyText(QByteArray(31, 'x')).has_value());
}

// Ed25519 signatures are deterministic, so the output can be compared byte for byte. The signature
// covers the empty input and not the comment that carries it.
TEST(TrialFeedTest, SigningNothingGivesOnlyTheCommentWithTheKnownSignature) {
  const auto signedBytes = TrialFeed::signedWithComment({}, rfcPrivateKey);

  ASSERT_TRUE(std::holds_alternative<QByteArray>(signedBytes));
  EXPECT_EQ(std::get<QByteArray>(signedBytes), QByteArrayLiteral("<!-- vorell-signatures:\nedSignature: ") +
                                                   rfcEmptySignature.toBase64() + "\nlength: 0\n-->\n");
}

TEST(TrialFeedTest, SigningWithAnUnusableKeyGivesTheErrorAndNoBytes) {
  const auto signedBytes = TrialFeed::signedWithComment(QByteArrayLiteral("archive"), QByteArray(5, 'k'));

  ASSERT_TRUE(std::holds_alternative<TrialFeed::SigningError>(signedBytes));
  EXPECT_FALSE(std::get<TrialFeed::SigningError>(signedBytes).reason.isEmpty());
}

// A key made here signs an archive; OpenSSL checks the signature in the comment against the bytes.
TEST(TrialFeedTest, SignatureInTheCommentVerifiesWithTheKeysPublicHalf) {
  // The smart pointers free the OpenSSL objects even when a failed assertion leaves the test
  // early.
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> maker(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    &EVP_PKEY_CTX_free);
  // Starting from null makes OpenSSL allocate the key; the smart pointer below then takes
  // ownership of it.
  EVP_PKEY* made = nullptr;
  ASSERT_TRUE(maker && EVP_PKEY_keygen_init(maker.get()) == 1 && EVP_PKEY_keygen(maker.get(), &made) == 1);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(made, &EVP_PKEY_free);
  QByteArray privateKey(32, '\0');
  // Holds the buffer's capacity on entry, and OpenSSL writes the number of bytes used back to it.
  size_t privateLength = 32;
  ASSERT_EQ(
      EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char*>(privateKey.data()), &privateLength), 1);
  QByteArray archive(100000, '\0');
  // The cast keeps the low byte, and as 7 is odd, every 256 steps run through all byte values. The
  // archive thus holds zeros and line feeds, which would expose any handling of it as text.
  for (qsizetype index = 0; index < archive.size(); ++index) archive[index] = static_cast<char>(index * 7 + 3);

  const auto signedBytes = TrialFeed::signedWithComment(archive, privateKey);

  ASSERT_TRUE(std::holds_alternative<QByteArray>(signedBytes));
  const QByteArray& out = std::get<QByteArray>(signedBytes);
  ASSERT_TRUE(out.startsWith(archive));
  // The comment is cut off by length and not searched for, since the archive is binary.
  const QByteArray comment = out.sliced(archive.size());
  const QList<QByteArray> lines = comment.split('\n');
  // Four lines, each ended by a line feed, split into five parts with an empty last one. The check
  // also guards the indexing below.
  ASSERT_EQ(lines.size(), 5) << comment.toStdString();
  EXPECT_EQ(lines[0], QByteArrayLiteral("<!-- vorell-signatures:"));
  EXPECT_EQ(lines[3], QByteArrayLiteral("-->"));
  EXPECT_EQ(lines[2], QByteArrayLiteral("length: 100000"));
  ASSERT_TRUE(lines[1].startsWith("edSignature: "));
  // Skips the 13 characters of the label, its colon and the blank. The 64 signature bytes then
  // take 88 Base64 characters.
  const QByteArray signatureText = lines[1].sliced(13);
  EXPECT_EQ(signatureText.size(), 88);
  const QByteArray signature = QByteArray::fromBase64(signatureText);
  const QByteArray publicKey =
      QByteArray::fromBase64(TrialFeed::publicKeyText(privateKey).value_or(QString()).toLatin1());
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> checker(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                  reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                  static_cast<size_t>(publicKey.size())),
      &EVP_PKEY_free);
  ASSERT_TRUE(checker);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // The digest argument is null because Ed25519 does its own hashing and accepts no separate
  // digest.
  ASSERT_EQ(EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, checker.get()), 1);
  // Ed25519 is verified in a single call over the whole message; OpenSSL offers no piecewise
  // update for it. Only a result of 1 means a match, as failures may be zero or negative.
  const auto verify = [&](const QByteArray& message) {
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size()));
  };
  EXPECT_EQ(verify(archive), 1);
  QByteArray altered = archive;
  // Flips the lowest bit of one byte: 500 * 7 + 3 = 3503 leaves 175, which becomes 174. The length
  // stays the same, so only the content can cause the mismatch.
  altered[500] = static_cast<char>(altered[500] ^ 1);
  // The context has finished one verification, so it is set up again before the second message.
  ASSERT_EQ(EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, checker.get()), 1);
  EXPECT_NE(verify(altered), 1);
}

}  // namespace
