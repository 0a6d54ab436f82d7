/*
 * Checks a key text by length, then base64 form, then decoded size, and words the first fault
 * found.
 */
#include "VorellCore/Updates/UpdateSigningKey.h"

#include <QByteArray>

namespace Vorell {

std::optional<QString> UpdateSigningKey::fault(const QString& text) {
  if (text.size() != textLength) {
    return QStringLiteral("the update-signing key has %1 characters, not %2").arg(text.size()).arg(textLength);
  }
  const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) {
    return QStringLiteral("the update-signing key is not base64");
  }
  // The text length alone does not settle this: 44 characters decode to 31, 32 or 33 bytes,
  // depending on the padding.
  if (decoded.decoded.size() != rawLength) {
    return QStringLiteral("the update-signing key decodes to %1 bytes, not %2")
        .arg(decoded.decoded.size())
        .arg(rawLength);
  }
  return std::nullopt;
}

}  // namespace Vorell
