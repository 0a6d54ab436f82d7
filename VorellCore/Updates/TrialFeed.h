#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

// Writes a release's entry into the update feed, and signs release archives for it.
namespace Vorell::TrialFeed {

struct Item {
  QString version;
  QString build;
  QString minimumSystemVersion;
  QString notes;
  QString enclosure;
  std::uint64_t length = 0;
  QString edSignature;
  QDateTime published;

  friend bool operator==(const Item&, const Item&) = default;
};

// The marker that opens the signature comment our updater looks for.
inline constexpr char signatureMarker[] = "vorell-signatures:";

// The date as feeds write it ("Sat, 01 Mar 2025 00:00:00 +0000"): English names, always UTC.
QString feedDate(const QDateTime& moment);

// Escapes a free text for XML; the ampersand goes first so that no entity is escaped twice.
QString escaped(const QString& text);

// The filled entry, or absent when the template holds a placeholder too often, too seldom, one
// not known here, or a stray brace. Values are never read as placeholders.
std::optional<QString> render(const QString& templateText, const Item& item);

struct SigningError {
  QString reason;
};

// The Ed25519 signature of the bytes in base64: a release archive's `edSignature`. Nothing is
// copied, so a mapped archive is signed where it lies.
std::variant<QString, SigningError> signature(QByteArrayView bytes, const QByteArray& privateKey);

// The bytes followed by a comment that carries their Ed25519 signature and length. The key is
// the 32-byte raw private key.
std::variant<QByteArray, SigningError> signedWithComment(const QByteArray& bytes, const QByteArray& privateKey);

// The base64 text (44 characters) of the raw public key that belongs to the raw private key.
std::optional<QString> publicKeyText(const QByteArray& privateKey);

}  // namespace Vorell::TrialFeed
