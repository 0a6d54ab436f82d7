/*
 * Turns the bytes of an update feed into a release, or into the reason for refusing it. read
 * drives the steps in a fixed order: the size limit, the trailing comment, the signature over the
 * bytes before that comment, and last the parse of those same bytes. The helpers answer absent or
 * false on failure, and read maps that to a Refusal. isNewer stands apart: it compares a release's
 * version and build with the running copy's and touches no feed.
 */
#include "VorellCore/Updates/SignedFeed.h"

#include "VorellCore/Updates/TrialFeed.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <QList>
#include <QVersionNumber>
#include <QXmlStreamReader>

#include <memory>
#include <optional>

namespace Vorell::SignedFeed {
namespace {

constexpr qsizetype signatureSize = 64;
constexpr qsizetype publicKeySize = 32;

bool isBlank(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

struct Block {
  qsizetype signedLength = 0;
  QByteArray signature;
};

// The comment must be the last thing in the feed, exactly as the feed writer makes it.
std::optional<Block> trailingBlock(QByteArrayView feed) {
  qsizetype end = feed.size();
  while (end > 0 && isBlank(feed[end - 1])) --end;
  const QByteArrayView closing("-->");
  if (end < closing.size() || feed.sliced(end - closing.size(), closing.size()) != closing) return std::nullopt;
  const QByteArray opening = QByteArray("<!-- ") + TrialFeed::signatureMarker + "\n";
  // The last opening wins, so an earlier comment of the same form counts as ordinary feed content
  // that the signature must cover.
  const qsizetype start = QByteArrayView(feed.first(end)).lastIndexOf(opening);
  if (start < 0) return std::nullopt;
  const QByteArrayView body = feed.sliced(start + opening.size(), end - closing.size() - start - opening.size());
  const QList<QByteArray> lines = body.toByteArray().split('\n');
  // The body is two lines, each ended by a line break, so splitting gives three parts with the
  // last one empty.
  if (lines.size() != 3 || !lines[2].isEmpty()) return std::nullopt;
  const QByteArray signaturePrefix("edSignature: ");
  const QByteArray lengthPrefix("length: ");
  if (!lines[0].startsWith(signaturePrefix) || !lines[1].startsWith(lengthPrefix)) return std::nullopt;
  const QByteArray digits = lines[1].mid(lengthPrefix.size());
  // At most twelve digits keep the later conversion to a 64-bit number from overflowing.
  if (digits.isEmpty() || digits.size() > 12) return std::nullopt;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const auto decoded =
      QByteArray::fromBase64Encoding(lines[0].mid(signaturePrefix.size()), QByteArray::AbortOnBase64DecodingErrors);
  if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok || decoded.decoded.size() != signatureSize) {
    return std::nullopt;
  }
  // The length names the bytes before the comment, so nothing can be slipped in between.
  if (digits.toLongLong() != start) return std::nullopt;
  return Block{start, decoded.decoded};
}

// One linear pass over the markup before the parser sees it: the parser reads a whole start tag
// before it answers, and its time grows with the square of the tag's attributes.
bool withinLimits(QByteArrayView xml) {
  // Answers the position after the closing text. When that text is absent the answer is one past
  // the size, which ends the loop and leaves the unfinished markup to the parser.
  const auto skipPast = [&xml](qsizetype from, QByteArrayView end) {
    const qsizetype found = xml.indexOf(end, from);
    return found < 0 ? xml.size() + 1 : found + end.size();
  };
  int depth = 0;
  qsizetype at = 0;
  while (at < xml.size()) {
    at = xml.indexOf('<', at);
    if (at < 0) break;
    const QByteArrayView rest = xml.sliced(at);
    if (rest.startsWith("<!--")) {
      at = skipPast(at + 4, "-->");
    } else if (rest.startsWith("<![CDATA[")) {
      at = skipPast(at + 9, "]]>");
    } else if (rest.startsWith("<?")) {
      at = skipPast(at + 2, "?>");
    } else if (rest.startsWith("<!")) {
      // A document type; the parser refuses it.
      return false;
    } else if (rest.startsWith("</")) {
      --depth;
      at = skipPast(at + 2, ">");
    } else {
      // Attributes are counted by their equals signs outside quotes. With title="a=b>c" the quotes
      // hide the inner equals sign and the bracket, so one attribute is counted and the tag goes
      // on.
      int attributes = 0;
      char quote = 0;
      qsizetype end = at + 1;
      for (; end < xml.size(); ++end) {
        const char c = xml[end];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '=') {
          if (++attributes > attributeLimit) return false;
        } else if (c == '>') {
          break;
        }
      }
      if (end >= xml.size()) return true;  // Cut short: the parser refuses it.
      // A self-closing tag opens no level. The limit itself is allowed: level 32 passes, level 33
      // is refused.
      if (xml[end - 1] != '/' && ++depth > depthLimit) return false;
      at = end + 1;
    }
  }
  return true;
}

// Takes the release from the first item alone; later ones are passed over once itemDone is set.
// Elements match by local name, whatever their prefix, and a repeated element overwrites the
// earlier value. The loop runs to the end of the document, so an XML error after the first item
// still refuses the whole feed.
std::optional<Release> parse(QByteArrayView xml) {
  if (!withinLimits(xml)) return std::nullopt;
  QXmlStreamReader reader(xml.toByteArray());
  Release release;
  bool inItem = false;
  bool itemDone = false;
  bool hasEnclosure = false;
  QString pubDate;
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    // No document type: nothing in a feed needs entities of its own.
    if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) return std::nullopt;
    if (token == QXmlStreamReader::EndElement && inItem && reader.name() == u"item") {
      inItem = false;
      itemDone = true;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    const QStringView name = reader.name();
    if (name == u"item") {
      if (itemDone || inItem) continue;
      inItem = true;
      continue;
    }
    if (!inItem) continue;
    if (name == u"enclosure") {
      const QXmlStreamAttributes attributes = reader.attributes();
      release.enclosure = attributes.value(QLatin1String("url")).toString();
      bool lengthRead = false;
      release.length = attributes.value(QLatin1String("length")).toULongLong(&lengthRead);
      const auto signature = QByteArray::fromBase64Encoding(attributes.value(QLatin1String("edSignature")).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
      if (!lengthRead || signature.decodingStatus != QByteArray::Base64DecodingStatus::Ok ||
          signature.decoded.size() != signatureSize) {
        return std::nullopt;
      }
      release.edSignature = signature.decoded;
      hasEnclosure = true;
    } else if (name == u"pubDate") {
      // readElementText consumes everything up to the element's end tag and raises a reader error
      // on a child element, which the check after the loop turns into a refusal.
      pubDate = reader.readElementText();
    } else if (name == u"version") {
      release.build = reader.readElementText().trimmed();
    } else if (name == u"shortVersionString") {
      release.version = reader.readElementText().trimmed();
    } else if (name == u"description") {
      release.notes = reader.readElementText();
    } else if (name == u"link") {
      release.releasePage = reader.readElementText().trimmed();
    }
  }
  if (reader.hasError() || !itemDone || !hasEnclosure || release.enclosure.isEmpty()) return std::nullopt;
  if (release.version.isEmpty() && release.build.isEmpty()) return std::nullopt;
  release.published = QDateTime::fromString(pubDate.trimmed(), Qt::RFC2822Date);
  if (!release.published.isValid()) return std::nullopt;
  return release;
}

}  // namespace

// Wrong sizes are refused before OpenSSL is asked. Every failure, from an unusable key to a
// mismatch, gives the same false.
bool verify(QByteArrayView message, QByteArrayView signature, QByteArrayView publicKey) {
  if (signature.size() != signatureSize || publicKey.size() != publicKeySize) return false;
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
                                  static_cast<size_t>(publicKey.size())),
      &EVP_PKEY_free);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // The digest argument is null because Ed25519 does its own hashing. OpenSSL answers 1 for
  // success and other values for a mismatch or an error, hence the comparisons with 1.
  const bool good =
      key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
      EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                       static_cast<size_t>(signature.size()), reinterpret_cast<const unsigned char*>(message.data()),
                       static_cast<size_t>(message.size())) == 1;
  // A failed check can leave entries in the thread's OpenSSL error queue, which later code could
  // mistake for its own.
  ERR_clear_error();
  return good;
}

std::variant<Release, Refusal> read(QByteArrayView feed, QByteArrayView publicKey) {
  if (feed.size() > sizeLimit) return Refusal::tooLarge;
  const std::optional<Block> block = trailingBlock(feed);
  if (!block) return Refusal::notSigned;
  const QByteArrayView signedBytes = feed.first(block->signedLength);
  if (!verify(signedBytes, block->signature, publicKey)) return Refusal::notSigned;
  std::optional<Release> release = parse(signedBytes);
  if (!release) return Refusal::unreadable;
  return std::move(*release);
}

// Trailing zeros are dropped before comparing, so 1.2.0 equals 1.2 and the build decides: build 15
// over a running 14 is newer. When either build is not a whole number, equal versions count as not
// newer.
bool isNewer(const QString& version, const QString& build, const QString& runningVersion, const QString& runningBuild) {
  const QVersionNumber offered = QVersionNumber::fromString(version).normalized();
  const QVersionNumber running = QVersionNumber::fromString(runningVersion).normalized();
  // Without a version on either side there is nothing to compare, and the builds are not
  // consulted.
  if (offered.isNull() && running.isNull()) return false;
  if (const int order = QVersionNumber::compare(offered, running); order != 0) return order > 0;
  bool offeredRead = false;
  bool runningRead = false;
  const qulonglong offeredBuild = build.trimmed().toULongLong(&offeredRead);
  const qulonglong runningBuildNumber = runningBuild.trimmed().toULongLong(&runningRead);
  return offeredRead && runningRead && offeredBuild > runningBuildNumber;
}

}  // namespace Vorell::SignedFeed
