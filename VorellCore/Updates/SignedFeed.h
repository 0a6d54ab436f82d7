#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <variant>

// Reads the update feed our updater fetches: the signature comment that must end it is checked
// first, and only signed bytes are ever parsed.
namespace Vorell::SignedFeed {

// A feed is a page of XML; anything larger is not one.
inline constexpr qsizetype sizeLimit = 1 << 20;
// A feed's elements carry a handful of attributes and nest a few deep; more is not a feed, and
// the parser's work and memory grow with both.
inline constexpr int attributeLimit = 64;
inline constexpr int depthLimit = 32;

enum class Refusal {
  // No signature comment at the end, a wrong length, a damaged or foreign signature.
  notSigned,
  // Signed, yet not a feed with one complete release in it, or past the attribute or depth limit.
  unreadable,
  tooLarge,
};

// The release a feed offers.
struct Release {
  QString version;
  QString build;
  QString notes;
  QString enclosure;
  QString releasePage;
  std::uint64_t length = 0;
  QByteArray edSignature;
  QDateTime published;
};

// Whether the signature (64 raw bytes) is an Ed25519 signature of the message by the key (32 raw
// bytes).
bool verify(QByteArrayView message, QByteArrayView signature, QByteArrayView publicKey);

std::variant<Release, Refusal> read(QByteArrayView feed, QByteArrayView publicKey);

// Whether a release is newer than the running copy: by version, then by build number.
bool isNewer(const QString& version, const QString& build, const QString& runningVersion, const QString& runningBuild);

}  // namespace Vorell::SignedFeed
