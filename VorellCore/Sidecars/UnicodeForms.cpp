/*
 * Answers questions about text held as UTF-8 bytes by decoding it into ICU's UTF-16 strings and,
 * where text or a byte length is the result, encoding it back. Normalising refuses invalid bytes,
 * while comparing and counting replace them first. Counting and cutting share one walk over
 * grapheme clusters, so both agree on where a character ends. No state is kept between calls.
 */
#include "VorellCore/Sidecars/UnicodeForms.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace Vorell::UnicodeForms {

namespace {

icu::UnicodeString toUnicode(std::string_view bytes) {
  // ICU replaces every invalid sequence with U+FFFD, the same repair as the rest of the program.
  return icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::optional<std::string> normalized(std::string_view utf8, bool compose) {
  if (!isValidUtf8(utf8)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns these shared instances, so the pointer must not be deleted.
  const icu::Normalizer2* form =
      compose ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return std::nullopt;
  icu::UnicodeString result = form->normalize(toUnicode(utf8), status);
  if (U_FAILURE(status)) return std::nullopt;
  return toUtf8(result);
}

// Walks grapheme clusters; calls `visit(end offset in UTF-16 units)` for each until it answers false.
template <typename Visit>
void eachCharacterEnd(const icu::UnicodeString& text, Visit visit) {
  UErrorCode status = U_ZERO_ERROR;
  // The root locale keeps the boundaries independent of the user's language settings.
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !breaks) {
    // Without break data, fall back to code points.
    for (int32_t index = 0; index < text.length();) {
      // Steps over a surrogate pair as one, so no reported end falls between its halves.
      index = text.moveIndex32(index, 1);
      if (!visit(index)) return;
    }
    return;
  }
  breaks->setText(text);
  breaks->first();
  // Empty text gives DONE at once, so `visit` is then not called.
  for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next()) {
    if (!visit(end)) return;
  }
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int32_t>(bytes.size());
  // ICU counts in 32 bits; a length that does not survive the cast is refused rather than checked
  // in part.
  if (static_cast<std::size_t>(length) != bytes.size()) return false;
  for (int32_t index = 0; index < length;) {
    UChar32 character = 0;
    U8_NEXT(data, index, length, character);
    if (character < 0) return false;
  }
  return true;
}

std::string repairedUtf8(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  return toUtf8(toUnicode(bytes));
}

std::optional<std::string> composed(std::string_view utf8) {
  return normalized(utf8, true);
}
std::optional<std::string> decomposed(std::string_view utf8) {
  return normalized(utf8, false);
}

bool canonicallyEqual(std::string_view first, std::string_view second) {
  // Identical bytes are equal even when invalid; after repair, different invalid bytes can be
  // equal too, as a lone FE and a lone FF both become U+FFFD.
  if (first == second) return true;
  auto a = decomposed(repairedUtf8(first));
  auto b = decomposed(repairedUtf8(second));
  return a && b && *a == *b;
}

std::size_t characterCount(std::string_view utf8) {
  std::size_t count = 0;
  eachCharacterEnd(toUnicode(utf8), [&count](int32_t) {
    ++count;
    return true;
  });
  return count;
}

std::size_t prefixLength(std::string_view utf8, std::size_t count) {
  if (count == 0) return 0;
  icu::UnicodeString text = toUnicode(utf8);
  int32_t endUnits = text.length();
  std::size_t seen = 0;
  eachCharacterEnd(text, [&](int32_t end) {
    if (++seen < count) return true;
    endUnits = end;
    return false;
  });
  // The whole text is wanted, so the given size is the answer without encoding anything again.
  if (endUnits >= text.length()) return utf8.size();
  // The end is in UTF-16 units, not bytes, so the prefix is encoded to measure it: for "éa" with é
  // as one code point and a count of 1, the end is 1 unit but the result 2 bytes.
  return toUtf8(text.tempSubString(0, endUnits)).size();
}

}  // namespace Vorell::UnicodeForms
