#pragma once

#include <QString>

#include <optional>

namespace Vorell {

// The public key that checks update archives, as built in: the base64 text of a raw Ed25519 key.
struct UpdateSigningKey {
  static constexpr int textLength = 44;
  static constexpr int rawLength = 32;

  // Why the text cannot serve as a key, or absent when it can. An empty text is no key at all,
  // which the caller tells apart before asking.
  static std::optional<QString> fault(const QString& text);
};

}  // namespace Vorell
