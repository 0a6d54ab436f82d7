#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Vorell {

// Unicode questions about file names held as bytes. Names on Linux are bytes that are
// usually, but not always, UTF-8; every function here says what it does with bytes that
// are not.
namespace UnicodeForms {

bool isValidUtf8(std::string_view bytes);

// The bytes decoded as UTF-8 with every invalid sequence replaced by U+FFFD, re-encoded.
std::string repairedUtf8(std::string_view bytes);

// Canonical composition (NFC) and decomposition (NFD) of valid UTF-8; nothing for
// bytes that are not valid UTF-8.
std::optional<std::string> composed(std::string_view utf8);
std::optional<std::string> decomposed(std::string_view utf8);

// Whether two texts are canonically equivalent, both decoded with replacement first.
bool canonicallyEqual(std::string_view first, std::string_view second);

// The number of user-perceived characters (extended grapheme clusters) of the text,
// decoded with replacement.
std::size_t characterCount(std::string_view utf8);

// The byte length of the first `count` characters of valid UTF-8 (all of it when it
// has fewer).
std::size_t prefixLength(std::string_view utf8, std::size_t count);

}  // namespace UnicodeForms
}  // namespace Vorell
