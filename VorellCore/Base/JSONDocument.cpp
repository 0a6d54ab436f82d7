/*
 * Turns JSON text into a flat array of 64-bit words plus one string pool, and writes values back
 * out as JSON. Reading checks the size, makes one counting pass that reserves both buffers and
 * stops at excessive nesting, then a recursive parse that fills them and ends at the first
 * refusal. Views are a storage pointer and a word index, so walking a document is index arithmetic
 * over those words, and they need the storage to stay alive. Writing runs the same code twice,
 * first to count the bytes and then to append them, with object members in key order.
 */
#include "VorellCore/Base/JSONDocument.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

namespace Vorell {

// The tape: one word per value in the order of the text, a container's word holding how many
// elements or members it has and where it ends, a member's key word before its value. Strings
// and numbers kept as text live in the pool, each behind its length.
struct JSONDocument::Storage {
  // {"a":[1,2]} makes five words: the object at 0 (count 1, end 5), the key at 1, the array at 2
  // (count 2, end 5) and the integers at 3 and 4. An end is the index just past the container's
  // last word, so a whole subtree is skipped in one step.
  std::vector<std::uint64_t> tape;
  // Tape words refer to this by byte offset, not by pointer, so they stay right when the string
  // grows and moves.
  std::string pool;
};

namespace {

using Storage = JSONDocument::Storage;
using Refusal = JSONDocument::Refusal;

// The values are stored in the top four bits of a word, so there is room for 16 tags at most. The
// word after an integer, unsigned or real tag is raw data and must not be passed to tagOf, since
// its top bits can look like some other tag.
enum Tag : std::uint64_t {
  nullTag,
  falseTag,
  trueTag,
  smallIntegerTag,  // the value in the word itself
  integerTag,       // the value in the next word
  unsignedTag,      // the value in the next word
  realTag,          // the value's bits in the next word
  numberTextTag,    // the text in the pool
  stringTag,        // the text in the pool
  arrayTag,         // count and end in the word
  objectTag,
};

// Four bits of tag leave 60 of payload. In a container's word the payload splits again, with the
// count in bits 30 to 59 and the end in bits 0 to 29.
constexpr int tagShift = 60;
constexpr std::uint64_t payloadMask = (std::uint64_t{1} << tagShift) - 1;
constexpr int countShift = 30;
constexpr std::uint64_t endMask = (std::uint64_t{1} << countShift) - 1;
// A tape index and a count each take 30 bits; a value takes at least one byte of text.
constexpr std::size_t largestText = endMask - 1;
// The range of a 60-bit two's complement number, from -2^59 to 2^59 - 1. Integers outside it take
// a second word.
constexpr std::int64_t smallestSmall = -(std::int64_t{1} << 59);
constexpr std::int64_t largestSmall = (std::int64_t{1} << 59) - 1;

// The payload must already fit in 60 bits, because it is combined with the tag unmasked; a
// negative small integer has to be masked first or its sign bits would overwrite the tag.
constexpr std::uint64_t word(Tag tag, std::uint64_t payload = 0) {
  return (static_cast<std::uint64_t>(tag) << tagShift) | payload;
}
Tag tagOf(std::uint64_t word) {
  return static_cast<Tag>(word >> tagShift);
}
std::uint32_t endOf(std::uint64_t word) {
  return static_cast<std::uint32_t>(word & endMask);
}
std::uint32_t countOf(std::uint64_t word) {
  return static_cast<std::uint32_t>((word & payloadMask) >> countShift);
}

// The index just past the value at `index`.
std::uint32_t following(const Storage& storage, std::uint32_t index) {
  // Two-word numbers must be stepped over whole, or the raw second word would be read as a value.
  // For an object's key the result is the index of its value, since a key is a one-word string.
  const std::uint64_t at = storage.tape[index];
  switch (tagOf(at)) {
    case arrayTag:
    case objectTag:
      return endOf(at);
    case integerTag:
    case unsignedTag:
    case realTag:
      return index + 2;
    default:
      return index + 1;
  }
}

// One byte per seven bits of length, and one byte even for an empty string: 127 takes one, 128
// takes two and 16384 takes three.
std::size_t lengthPrefixSize(std::size_t length) {
  std::size_t size = 1;
  while (length >= 0x80) {
    length >>= 7;
    ++size;
  }
  return size;
}

// Writes `length` in `size` bytes of seven bits each, low first, every byte but the last
// flagged by its top bit.
void putLengthPrefix(char* out, std::size_t length, std::size_t size) {
  // For 300 in two bytes, the low seven bits are 44, written with the flag as 0xAC, and the
  // remaining 2 is written as 0x02. The size must come from lengthPrefixSize, or high bits of the
  // length would be lost.
  for (std::size_t index = 0; index < size; ++index) {
    const auto low = static_cast<unsigned char>(length & 0x7F);
    length >>= 7;
    out[index] = static_cast<char>(index + 1 < size ? (low | 0x80) : low);
  }
}

// Reads back what putLengthPrefix wrote and returns the bytes behind it. The view points into the
// pool, so it holds just until the pool next grows; the length is explicit, so the text may
// contain zero bytes.
std::string_view pooled(const Storage& storage, std::uint64_t word) {
  const char* at = storage.pool.data() + (word & payloadMask);
  std::size_t length = 0;
  int shift = 0;
  unsigned char byte = 0;
  do {
    byte = static_cast<unsigned char>(*at++);
    length |= static_cast<std::size_t>(byte & 0x7F) << shift;
    shift += 7;
  } while (byte & 0x80);
  return {at, length};
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// A decimal number in one form: its significant digits (from the first to the last that is not
// zero, a decimal point perhaps among them) and the power of ten of the first one. Two texts with
// the same form denote the same number.
struct DecimalForm {
  bool negative = false;
  std::string_view digits;  // empty for zero
  // The value is the digits read as a fraction, 0.digits, times ten to this power: 1200 has digits
  // 12 and exponent 4, and 0.05 has digit 5 and exponent -1.
  std::int64_t exponent = 0;
};

// `text` is a number in JSON's or the shortest float form (an exponent with a sign or not).
DecimalForm decimalForm(std::string_view text) {
  DecimalForm form;
  std::size_t at = 0;
  if (at < text.size() && text[at] == '-') {
    form.negative = true;
    ++at;
  }
  std::size_t mantissaEnd = at;
  while (mantissaEnd < text.size() && (isDigit(text[mantissaEnd]) || text[mantissaEnd] == '.')) ++mantissaEnd;
  const std::string_view mantissa = text.substr(at, mantissaEnd - at);
  // Without a point, find gives npos and the minimum puts the point at the end of the mantissa,
  // which is where an integer's point belongs.
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_not_of("0.");
  // Any zero takes exponent 0 whatever was written, so 0e5 and 0.00 have the same form. The sign
  // is kept, so -0 and 0 do not.
  if (first == std::string_view::npos) return DecimalForm{form.negative, {}, 0};
  const std::size_t last = mantissa.find_last_not_of("0.");
  form.digits = mantissa.substr(first, last - first + 1);
  std::int64_t written = 0;
  bool negativeExponent = false;
  at = mantissaEnd;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negativeExponent = text[at++] == '-';
    for (; at < text.size(); ++at) {
      // Beyond any float's range either way; the exact figure no longer matters.
      if (written < 100'000'000) written = written * 10 + (text[at] - '0');
    }
  }
  // The first digit's place: the digits before the point after it, or the zeros after the point
  // before it.
  const auto place =
      first < point ? static_cast<std::int64_t>(point - first) : -static_cast<std::int64_t>(first - point - 1);
  // For 0.00120e3 the digits are 12, with two zeros between the point and the 1, so the place is
  // -2 and the exponent is -2 + 3 = 1. The text 1.2 also gives 1.
  form.exponent = place + (negativeExponent ? -written : written);
  return form;
}

// 1.5 and 15e-1 match: both have exponent 1, and their digits are 1.5 and 15, which agree once the
// point is passed over. If one side runs out of digits first the numbers differ, because trailing
// zeros were already cut from both.
bool sameNumber(const DecimalForm& left, const DecimalForm& right) {
  if (left.negative != right.negative || left.exponent != right.exponent) return false;
  // The digits compared without their points.
  std::size_t a = 0;
  std::size_t b = 0;
  while (true) {
    if (a < left.digits.size() && left.digits[a] == '.') ++a;
    if (b < right.digits.size() && right.digits[b] == '.') ++b;
    const bool leftEnded = a == left.digits.size();
    const bool rightEnded = b == right.digits.size();
    if (leftEnded || rightEnded) return leftEnded && rightEnded;
    if (left.digits[a++] != right.digits[b++]) return false;
  }
}

// Whether the shortest text of `value` denotes the number `text` does, so that writing the float
// gives back the number read.
bool shortestFormKeeps(double value, std::string_view text) {
  // The shortest form of a 64-bit float takes at most 24 characters, so the conversion has room
  // and its error code need not be looked at.
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return sameNumber(decimalForm(std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer))),
                    decimalForm(text));
}

// The nearest 64-bit float to a number in JSON's form: infinity beyond the range, zero below it.
double nearestDouble(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports the same error for too large and too small and leaves the value untouched,
  // so the decimal exponent decides: 1e400 has 401 and becomes infinity, 1e-400 has -399 and
  // becomes zero.
  if (error == std::errc::result_out_of_range) {
    const DecimalForm form = decimalForm(text);
    const double magnitude = form.exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return form.negative ? -magnitude : magnitude;
  }
  return value;
}

// The number at `index`; for one kept as text, the nearest float.
std::optional<JSONNumber> numberAt(const Storage& storage, std::uint32_t index) {
  const std::uint64_t at = storage.tape[index];
  switch (tagOf(at)) {
    // Shifting left by four pushes the tag out and puts the sign in bit 63; the signed shift back
    // then copies it down. For -1 the payload is sixty ones, and the result is again all ones.
    case smallIntegerTag:
      // The payload's top bit is the sign.
      return JSONNumber(static_cast<std::int64_t>(at << (64 - tagShift)) >> (64 - tagShift));
    case integerTag:
      return JSONNumber(static_cast<std::int64_t>(storage.tape[index + 1]));
    case unsignedTag:
      return JSONNumber(storage.tape[index + 1]);
    case realTag:
      return JSONNumber(std::bit_cast<double>(storage.tape[index + 1]));
    case numberTextTag:
      return JSONNumber(nearestDouble(pooled(storage, at)));
    default:
      return std::nullopt;
  }
}

// What the text will take, counted before anything is allocated so that the tape and the pool
// are made once at their size. Exact for valid text, but for strings with escapes and numbers
// that might be kept as text, where it errs on the large side; invalid text is refused by the
// parse whatever this counted.
struct Sizes {
  std::size_t words = 0;
  std::size_t poolBytes = 0;
  bool tooDeep = false;
};

// A loose scan that checks no grammar; it must not count too little for valid text, or the buffers
// would have to grow during the parse. Strings are stepped over whole, so brackets inside them do
// not count as nesting. Text that nests too deeply is reported as such here even when it is also
// malformed.
Sizes sizesOf(std::string_view text, std::size_t deepestNesting) {
  Sizes sizes;
  std::size_t depth = 0;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const char c = *at;
    if (c == '[' || c == '{') {
      ++sizes.words;
      if (++depth > deepestNesting) {
        sizes.tooDeep = true;
        return sizes;
      }
      ++at;
    } else if (c == ']' || c == '}') {
      // Text with too many closing brackets reaches this too; without the test the unsigned depth
      // would wrap and the next opening bracket would look too deep.
      if (depth > 0) --depth;
      ++at;
    } else if (c == '"') {
      const char* const start = ++at;
      while (at < end && *at != '"') at += *at == '\\' ? 2 : 1;
      // A backslash as the last byte makes the scan step over the end, so the position is pulled
      // back before the length is taken.
      at = std::min(at, end);
      const auto raw = static_cast<std::size_t>(at - start);
      ++sizes.words;
      // The raw length is an upper bound, since an escape decodes to fewer bytes than it is
      // written with: \n goes from two to one, and a surrogate pair from twelve to four.
      sizes.poolBytes += raw + lengthPrefixSize(raw);
      ++at;
    } else if (c == '-' || isDigit(c)) {
      const char* const start = at;
      std::size_t digits = 0;
      std::size_t exponentDigits = 0;
      bool isReal = false;
      bool inExponent = false;
      for (; at < end; ++at) {
        if (isDigit(*at)) {
          ++(inExponent ? exponentDigits : digits);
        } else if (*at == 'e' || *at == 'E') {
          isReal = inExponent = true;
        } else if (*at == '.') {
          isReal = true;
        } else if (*at != '+' && *at != '-') {
          break;
        }
      }
      // The parser stores -0 as a float, which takes two words although it has a single digit and
      // no point.
      const bool negativeZero = at - start == 2 && start[0] == '-' && start[1] == '0';
      // Every integer of up to 17 digits is below 10^17 and so within the 60-bit range, whose
      // limit is about 5.76 * 10^17. Longer ones are counted as two words even if they turn out to
      // fit in one.
      const bool small = !isReal && digits <= 17 && !negativeZero;
      sizes.words += small ? 1 : 2;
      // Only these may be kept as text.
      if (!small && (digits > 15 || exponentDigits > 2)) {
        const auto length = static_cast<std::size_t>(at - start);
        sizes.poolBytes += length + lengthPrefixSize(length);
      }
    } else if (c == 't' || c == 'f' || c == 'n') {
      ++sizes.words;
      while (at < end && *at >= 'a' && *at <= 'z') ++at;
    } else {
      ++at;
    }
  }
  return sizes;
}

// Bytes that stand for themselves inside a string: printable ASCII but the quote and backslash.
constexpr std::array<bool, 256> plainBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

// Recursive descent over the text: a method that accepts its piece moves the position past it and
// appends its words, and one that does not records the refusal and returns false. After a refusal
// the tape and pool hold partial data and must be thrown away.
class Parser {
public:
  Parser(std::string_view text, const JSONDocument::Limits& limits, Storage& storage)
      : at_(text.data()), end_(text.data() + text.size()), limits_(limits), storage_(storage) {}

  std::optional<Refusal> parse() {
    // A byte order mark some editors put first.
    if (end_ - at_ >= 3 && std::memcmp(at_, "\xEF\xBB\xBF", 3) == 0) at_ += 3;
    if (!value(0)) return refusal_;
    skipSpace();
    // A document is exactly one value, so anything but white space after it is refused; this also
    // catches 01, where the number ends after the zero.
    if (at_ != end_) return Refusal::notJSON;
    return std::nullopt;
  }

private:
  bool refuse(Refusal refusal) {
    refusal_ = refusal;
    return false;
  }

  void skipSpace() {
    while (at_ < end_ && isSpace(*at_)) ++at_;
  }

  // The depth is the number of containers around the value. The limit on it also bounds the
  // recursion, and with it the use of the stack.
  bool value(std::size_t depth) {
    skipSpace();
    if (at_ == end_) return refuse(Refusal::notJSON);
    switch (*at_) {
      case '{':
        return container(depth + 1, objectTag);
      case '[':
        return container(depth + 1, arrayTag);
      case '"':
        return string();
      case 't':
        return literal("true", word(trueTag));
      case 'f':
        return literal("false", word(falseTag));
      case 'n':
        return literal("null", word(nullTag));
      default:
        // Every other character ends up here, including a closing bracket after a trailing comma;
        // number refuses whatever does not begin with a digit or a minus and a digit.
        return number();
    }
  }

  bool literal(std::string_view text, std::uint64_t value) {
    if (static_cast<std::size_t>(end_ - at_) < text.size() || std::memcmp(at_, text.data(), text.size()) != 0) {
      return refuse(Refusal::notJSON);
    }
    at_ += text.size();
    storage_.tape.push_back(value);
    return true;
  }

  bool container(std::size_t depth, Tag tag) {
    if (depth > limits_.deepestNesting) return refuse(Refusal::tooDeep);
    const bool isObject = tag == objectTag;
    const char closing = isObject ? '}' : ']';
    const auto opened = static_cast<std::uint32_t>(storage_.tape.size());
    // Holds the container's place, since its count and end are unknown until its contents are
    // read. It is filled in through the index because the tape may have moved by then.
    storage_.tape.push_back(0);
    ++at_;
    skipSpace();
    std::uint64_t count = 0;
    // Keys in increasing order cannot repeat; only objects whose keys are not need a look.
    bool keysIncrease = true;
    std::uint32_t lastKey = 0;
    if (at_ < end_ && *at_ == closing) {
      ++at_;
    } else {
      while (true) {
        if (isObject) {
          skipSpace();
          // A failed string has already set its own refusal, such as bad UTF-8, and that one is
          // kept; with no quote at all there is none yet and the answer is notJSON.
          if (at_ == end_ || *at_ != '"' || !string()) return refuse(refusal_.value_or(Refusal::notJSON));
          // A string adds exactly one word, so the key just read is the last word on the tape.
          const auto key = static_cast<std::uint32_t>(storage_.tape.size() - 1);
          if (count > 0 && !(keyAt(lastKey) < keyAt(key))) keysIncrease = false;
          lastKey = key;
          skipSpace();
          if (at_ == end_ || *at_ != ':') return refuse(Refusal::notJSON);
          ++at_;
        }
        if (!value(depth)) return false;
        ++count;
        skipSpace();
        if (at_ == end_) return refuse(Refusal::notJSON);
        if (*at_ == ',') {
          ++at_;
          continue;
        }
        if (*at_ != closing) return refuse(Refusal::notJSON);
        ++at_;
        break;
      }
    }
    const auto ends = static_cast<std::uint64_t>(storage_.tape.size());
    // For [1,2] opened at index 0 the count is 2 and the end is 3. Both fit their 30 bits because
    // read refuses text longer than largestText.
    storage_.tape[opened] = word(tag, (count << countShift) | ends);
    if (isObject && !keysIncrease && repeatsAKey(opened)) return refuse(Refusal::repeatedKey);
    return true;
  }

  std::string_view keyAt(std::uint32_t index) const { return pooled(storage_, storage_.tape[index]); }

  // Sorting brings equal keys side by side, so one pass over neighbours finds a repeat without
  // comparing every pair. The container's word must be complete before this runs, as the loop
  // takes its end from there. Nothing is added to the pool meanwhile, so the collected views hold.
  bool repeatsAKey(std::uint32_t object) {
    keys_.clear();
    keys_.reserve(countOf(storage_.tape[object]));
    const std::uint32_t ends = endOf(storage_.tape[object]);
    // The index stands on a key and the value is the word after it, so the next key is whatever
    // follows that value.
    for (std::uint32_t index = object + 1; index < ends; index = following(storage_, index + 1)) {
      keys_.push_back(keyAt(index));
    }
    std::sort(keys_.begin(), keys_.end());
    return std::adjacent_find(keys_.begin(), keys_.end()) != keys_.end();
  }

  // Appends a code point in UTF-8.
  void appendCodePoint(std::uint32_t code) {
    // The callers' checks keep surrogates out, so three bytes suffice below 0x10000. U+20AC
    // becomes E2 82 AC: 2 from the top four bits, then 02 and 2C from the two groups of six.
    std::string& pool = storage_.pool;
    if (code < 0x80) {
      pool.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      pool.push_back(static_cast<char>(0xC0 | (code >> 6)));
      pool.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      pool.push_back(static_cast<char>(0xE0 | (code >> 12)));
      pool.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      pool.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      pool.push_back(static_cast<char>(0xF0 | (code >> 18)));
      pool.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      pool.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      pool.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  // Reads exactly four hex digits of either case and moves past them; fewer remaining bytes or any
  // other character gives none, which the caller turns into a refusal.
  std::optional<std::uint32_t> hexQuad() {
    if (end_ - at_ < 4) return std::nullopt;
    std::uint32_t code = 0;
    for (int index = 0; index < 4; ++index) {
      const char c = *at_++;
      code <<= 4;
      if (isDigit(c)) {
        code |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return code;
  }

  // Starts on the backslash and ends past the whole escape, with the decoded character added to
  // the pool.
  bool escape() {
    ++at_;
    if (at_ == end_) return refuse(Refusal::notJSON);
    const char c = *at_++;
    std::string& pool = storage_.pool;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        pool.push_back(c);
        return true;
      case 'b':
        pool.push_back('\b');
        return true;
      case 'f':
        pool.push_back('\f');
        return true;
      case 'n':
        pool.push_back('\n');
        return true;
      case 'r':
        pool.push_back('\r');
        return true;
      case 't':
        pool.push_back('\t');
        return true;
      case 'u':
        break;
      default:
        return refuse(Refusal::notJSON);
    }
    auto code = hexQuad();
    if (!code) return refuse(Refusal::notJSON);
    // A low half with no high half before it has no UTF-8 form, so it is refused rather than
    // stored.
    if (*code >= 0xDC00 && *code <= 0xDFFF) return refuse(Refusal::notUTF8);
    if (*code >= 0xD800 && *code <= 0xDBFF) {
      // Half of a pair: the other half must follow at once.
      if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return refuse(Refusal::notUTF8);
      at_ += 2;
      const auto low = hexQuad();
      if (!low) return refuse(Refusal::notJSON);
      if (*low < 0xDC00 || *low > 0xDFFF) return refuse(Refusal::notUTF8);
      code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
    }
    appendCodePoint(*code);
    return true;
  }

  // One character of two to four bytes, checked as UTF-8 allows them: shortest form, no
  // surrogates, nothing past U+10FFFF.
  bool multiByteCharacter() {
    const auto lead = static_cast<unsigned char>(*at_);
    int continuations = 0;
    // Special limits apply to the second byte alone. After E0 or F0 a lower one would encode a
    // character that fits in fewer bytes, after ED a higher one would be a surrogate, and after F4
    // a higher one would pass U+10FFFF. Leads C0 and C1 could just spell ASCII the long way and
    // are left out above.
    unsigned char lowest = 0x80;
    unsigned char highest = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuations = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuations = 2;
      if (lead == 0xE0) lowest = 0xA0;
      if (lead == 0xED) highest = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuations = 3;
      if (lead == 0xF0) lowest = 0x90;
      if (lead == 0xF4) highest = 0x8F;
    } else {
      return refuse(Refusal::notUTF8);
    }
    // The lead byte counts too, so a character with two continuations needs at least three bytes
    // left.
    if (end_ - at_ <= continuations) return refuse(Refusal::notUTF8);
    for (int index = 1; index <= continuations; ++index) {
      const auto byte = static_cast<unsigned char>(at_[index]);
      if (byte < (index == 1 ? lowest : 0x80) || byte > (index == 1 ? highest : 0xBF)) {
        return refuse(Refusal::notUTF8);
      }
    }
    storage_.pool.append(at_, static_cast<std::size_t>(continuations + 1));
    at_ += continuations + 1;
    return true;
  }

  // Copies runs of plain bytes in one go and hands other characters to the escape and UTF-8
  // checks. The text is stored decoded, and the tape word is added last, so it is absent when the
  // string is refused.
  bool string() {
    std::string& pool = storage_.pool;
    const std::size_t offset = pool.size();
    // One byte for the length, moved along when the string turns out longer.
    pool.push_back(0);
    ++at_;
    while (true) {
      const char* const run = at_;
      while (at_ < end_ && plainBytes[static_cast<unsigned char>(*at_)]) ++at_;
      pool.append(run, static_cast<std::size_t>(at_ - run));
      if (at_ == end_) return refuse(Refusal::notJSON);
      const char c = *at_;
      if (c == '"') {
        ++at_;
        break;
      }
      if (c == '\\') {
        if (!escape()) return false;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        return refuse(Refusal::notJSON);
      } else if (!multiByteCharacter()) {
        return false;
      }
    }
    const std::size_t length = pool.size() - offset - 1;
    const std::size_t prefix = lengthPrefixSize(length);
    // The text was written behind a one-byte prefix; from 128 bytes on it is moved along by the
    // missing bytes. A 200-byte string needs two, so one is inserted and the offset in the tape
    // word stays the same.
    if (prefix > 1) pool.insert(offset + 1, prefix - 1, '\0');
    putLengthPrefix(pool.data() + offset, length, prefix);
    storage_.tape.push_back(word(stringTag, offset));
    return true;
  }

  // Picks the first form that loses nothing: an integer, then a float that gives the same number
  // back, then the text itself. Grammar is checked on the way, so a point or an exponent without
  // digits is refused.
  bool number() {
    const char* const start = at_;
    bool negative = false;
    if (*at_ == '-') {
      negative = true;
      ++at_;
    }
    if (at_ == end_ || !isDigit(*at_)) return refuse(Refusal::notJSON);
    const char* const digitsStart = at_;
    if (*at_ == '0') {
      ++at_;
    } else {
      while (at_ < end_ && isDigit(*at_)) ++at_;
    }
    const auto integerDigits = static_cast<std::size_t>(at_ - digitsStart);
    std::size_t digits = integerDigits;
    std::size_t exponentDigits = 0;
    bool isReal = false;
    if (at_ < end_ && *at_ == '.') {
      ++at_;
      const char* const fraction = at_;
      while (at_ < end_ && isDigit(*at_)) ++at_;
      if (at_ == fraction) return refuse(Refusal::notJSON);
      digits += static_cast<std::size_t>(at_ - fraction);
      isReal = true;
    }
    if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
      ++at_;
      if (at_ < end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      const char* const exponent = at_;
      while (at_ < end_ && isDigit(*at_)) ++at_;
      if (at_ == exponent) return refuse(Refusal::notJSON);
      exponentDigits = static_cast<std::size_t>(at_ - exponent);
      isReal = true;
    }
    const std::string_view text(start, static_cast<std::size_t>(at_ - start));
    // The largest unsigned 64-bit value has 20 digits, so longer integers cannot fit. A 20-digit
    // one still can overflow, which the checked arithmetic reports; it then goes on to the float
    // path.
    if (!isReal && integerDigits <= 20) {
      std::uint64_t magnitude = 0;
      bool fits = true;
      for (const char* digit = digitsStart; digit < digitsStart + integerDigits; ++digit) {
        fits = fits && !__builtin_mul_overflow(magnitude, 10, &magnitude) &&
               !__builtin_add_overflow(magnitude, static_cast<std::uint64_t>(*digit - '0'), &magnitude);
      }
      // Negative integers reach one further than positive signed ones, to -2^63, hence the plus
      // one in the test below.
      constexpr auto largestSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
      // "-0" is the float the program writes for negative zero, and reads back as one.
      if (fits && (!negative || (magnitude != 0 && magnitude <= largestSigned + 1)))
        return integer(negative, magnitude);
    }
    // Also reached by integers that fit no 64-bit type. 18446744073709551616 is exactly 2^64, but
    // its float's shortest form has the digits 18446744073709552, so the two differ and the text
    // is kept.
    const double value = nearestDouble(text);
    // Fifteen significant digits or fewer come back from the shortest form of their float
    // unchanged, as long as the float is a normal one; the rest are compared.
    const bool comesBack =
        (digits <= 15 && exponentDigits <= 2) || (std::isfinite(value) && shortestFormKeeps(value, text));
    if (comesBack) return real(value);
    // 1e400 has no finite float and is refused. 1e-400 becomes zero, which is finite but not the
    // number written, so it goes on to be kept as text.
    if (!std::isfinite(value)) return refuse(Refusal::numberOutOfRange);
    return numberText(text);
  }

  bool integer(bool negative, std::uint64_t magnitude) {
    constexpr auto largestSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::vector<std::uint64_t>& tape = storage_.tape;
    if (!negative && magnitude > largestSigned) {
      tape.push_back(word(unsignedTag));
      tape.push_back(magnitude);
      return true;
    }
    // The subtraction is done unsigned, where wrapping is defined, so a magnitude of 2^63 gives
    // the smallest signed value without overflow.
    const std::int64_t value =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    if (value >= smallestSmall && value <= largestSmall) {
      // The mask clears the four sign bits that would otherwise run into the tag; numberAt
      // restores them.
      tape.push_back(word(smallIntegerTag, static_cast<std::uint64_t>(value) & payloadMask));
    } else {
      tape.push_back(word(integerTag));
      tape.push_back(static_cast<std::uint64_t>(value));
    }
    return true;
  }

  bool real(double value) {
    storage_.tape.push_back(word(realTag));
    storage_.tape.push_back(std::bit_cast<std::uint64_t>(value));
    return true;
  }

  // Stores the number as it was written, behind its length like a string, so that writing it gives
  // back the same characters.
  bool numberText(std::string_view text) {
    std::string& pool = storage_.pool;
    const std::size_t offset = pool.size();
    const std::size_t prefix = lengthPrefixSize(text.size());
    pool.resize(offset + prefix);
    putLengthPrefix(pool.data() + offset, text.size(), prefix);
    pool.append(text);
    storage_.tape.push_back(word(numberTextTag, offset));
    return true;
  }

  const char* at_;
  const char* const end_;
  const JSONDocument::Limits& limits_;
  Storage& storage_;
  std::optional<Refusal> refusal_;
  // The keys of the object last looked at.
  std::vector<std::string_view> keys_;
};

// Writes a value as the program writes every document; first into a counter, so that the text
// is made once at its size.
template <typename Sink>
class Writer {
public:
  Writer(const Storage& storage, Sink& sink) : storage_(storage), sink_(sink) {}

  // Writes the value at any index, not just the root, so a view of an inner value encodes that
  // part alone. Recursion goes no deeper than the nesting limit the document was read with.
  void value(std::uint32_t index) {
    const std::uint64_t at = storage_.tape[index];
    switch (tagOf(at)) {
      case nullTag:
        sink_.append("null");
        return;
      case falseTag:
        sink_.append("false");
        return;
      case trueTag:
        sink_.append("true");
        return;
      case smallIntegerTag:
      case integerTag:
      case unsignedTag:
      case realTag:
        sink_.append(numberAt(storage_, index)->text());
        return;
      case numberTextTag:
        // The text passed the number grammar when it was read, so it goes out unquoted and
        // unchanged.
        sink_.append(pooled(storage_, at));
        return;
      case stringTag:
        sink_.quoted(pooled(storage_, at));
        return;
      case arrayTag:
        array(index);
        return;
      case objectTag:
        object(index);
        return;
    }
  }

private:
  void array(std::uint32_t index) {
    sink_.append("[");
    const std::uint32_t ends = endOf(storage_.tape[index]);
    for (std::uint32_t element = index + 1; element < ends; element = following(storage_, element)) {
      if (element != index + 1) sink_.append(",");
      value(element);
    }
    sink_.append("]");
  }

  std::string_view keyAt(std::uint32_t index) const { return pooled(storage_, storage_.tape[index]); }

  void member(std::uint32_t key, bool first) {
    if (!first) sink_.append(",");
    sink_.quoted(keyAt(key));
    sink_.append(":");
    value(key + 1);
  }

  // Members come out in byte order of their keys, so {"b":1,"a":2} is written as {"a":2,"b":1}.
  // Members already in order are written straight from the tape, without a list or a sort.
  void object(std::uint32_t index) {
    sink_.append("{");
    const std::uint32_t ends = endOf(storage_.tape[index]);
    bool sorted = true;
    // The order of the members does not change how much text they make.
    if constexpr (Sink::keepsOrder) {
      for (std::uint32_t key = index + 1, next = 0; key < ends && sorted; key = next) {
        next = following(storage_, key + 1);
        // Stops at the first pair out of order; the last key has no next one and so cannot break
        // the order.
        sorted = next >= ends || keyAt(key) < keyAt(next);
      }
    }
    if (sorted) {
      for (std::uint32_t key = index + 1; key < ends; key = following(storage_, key + 1)) {
        member(key, key == index + 1);
      }
    } else {
      // Each object's keys after those of the objects it is inside.
      const std::size_t from = keys_.size();
      for (std::uint32_t key = index + 1; key < ends; key = following(storage_, key + 1)) {
        keys_.emplace_back(keyAt(key), key);
      }
      // Just this object's part is sorted, as the entries before it belong to enclosing objects
      // still being written. Keys within an object are distinct, so the index beside a key does
      // not affect the order.
      std::sort(keys_.begin() + static_cast<std::ptrdiff_t>(from), keys_.end());
      const std::size_t to = keys_.size();
      // Positions are used instead of iterators because writing a member may add the keys of an
      // object inside it and move the vector. That inner object cuts the list back to its own
      // start, so this range is intact for the next member.
      for (std::size_t position = from; position < to; ++position) member(keys_[position].second, position == from);
      keys_.resize(from);
    }
    sink_.append("}");
  }

  const Storage& storage_;
  Sink& sink_;
  std::vector<std::pair<std::string_view, std::uint32_t>> keys_;
};

// Copies stretches that need no escape in one piece and breaks them just at quotes, backslashes
// and control characters. Bytes from 0x80 up pass through, so UTF-8 text stays readable in the
// output.
template <typename Text>
void quote(Text& out, std::string_view text) {
  out.append("\"");
  const char* run = text.data();
  const char* const end = run + text.size();
  for (const char* at = run; at < end; ++at) {
    const auto c = static_cast<unsigned char>(*at);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(std::string_view(run, static_cast<std::size_t>(at - run)));
    // The next stretch starts after the escaped byte, which would otherwise be written a second
    // time in its raw form.
    run = at + 1;
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      default: {
        constexpr const char* hexDigits = "0123456789abcdef";
        const char escaped[] = {'\\', 'u', '0', '0', hexDigits[c >> 4], hexDigits[c & 0xF]};
        out.append(std::string_view(escaped, sizeof escaped));
      }
    }
  }
  out.append(std::string_view(run, static_cast<std::size_t>(end - run)));
  out.append("\"");
}

// Takes the same calls as Appender and sums the lengths, escapes included, so the total equals the
// text the second pass makes. It skips the sorting, which would not change the sum.
struct Counter {
  static constexpr bool keepsOrder = false;
  void append(std::string_view text) { bytes += text.size(); }
  void quoted(std::string_view text) { quote(*this, text); }
  std::size_t bytes = 0;
};

struct Appender {
  static constexpr bool keepsOrder = true;
  void append(std::string_view text) { out.append(text); }
  void quoted(std::string_view text) { quote(*this, text); }
  std::string& out;
};

}  // namespace

JSONDocument::JSONDocument(std::unique_ptr<Storage> storage) : storage_(std::move(storage)) {}

std::variant<JSONDocument, JSONDocument::Refusal> JSONDocument::read(std::string_view text, const Limits& limits) {
  // The caller's limit can be set higher than the tape's 30-bit fields allow, so both are tested
  // before any word is made.
  if (text.size() > limits.largestBytes || text.size() > largestText) return Refusal::tooLarge;
  const Sizes sizes = sizesOf(text, limits.deepestNesting);
  if (sizes.tooDeep) return Refusal::tooDeep;
  auto storage = std::make_unique<Storage>();
  storage->tape.reserve(sizes.words);
  storage->pool.reserve(sizes.poolBytes);
  if (auto refusal = Parser(text, limits, *storage).parse()) return *refusal;
  return JSONDocument(std::move(storage));
}

JSONView JSONDocument::root() const {
  // A successful parse leaves at least one word, and the outermost value is the first. The view
  // points at the storage rather than at the document object, so it holds for as long as that
  // storage is kept.
  return JSONView(storage_.get(), 0);
}

void JSONDocument::appendQuoted(std::string& out, std::string_view text) {
  Appender appender{out};
  quote(appender, text);
}

std::uint64_t JSONView::word() const {
  return storage_->tape[index_];
}

JSONView::Kind JSONView::kind() const {
  switch (tagOf(word())) {
    case nullTag:
      return Kind::null;
    case falseTag:
    case trueTag:
      return Kind::boolean;
    case stringTag:
      return Kind::string;
    case arrayTag:
      return Kind::array;
    case objectTag:
      return Kind::object;
    // All five number tags end here, so callers need not know which form was chosen.
    default:
      return Kind::number;
  }
}

std::optional<bool> JSONView::boolean() const {
  const Tag tag = tagOf(word());
  if (tag != falseTag && tag != trueTag) return std::nullopt;
  return tag == trueTag;
}

std::optional<JSONNumber> JSONView::number() const {
  // None when the value is not a number. For one kept as text the result is rounded;
  // isNumberKeptAsText tells the two cases apart.
  return numberAt(*storage_, index_);
}

bool JSONView::isNumberKeptAsText() const {
  return tagOf(word()) == numberTextTag;
}

std::optional<std::string_view> JSONView::string() const {
  const std::uint64_t at = word();
  if (tagOf(at) != stringTag) return std::nullopt;
  // The view points into the document's pool and must not outlive it.
  return pooled(*storage_, at);
}

std::size_t JSONView::size() const {
  const std::uint64_t at = word();
  const Tag tag = tagOf(at);
  return tag == arrayTag || tag == objectTag ? countOf(at) : 0;
}

// Looks through the members one by one, so the time grows with the object's size. Reading refuses
// repeated keys, so at most one can match, and a value that is not an object has no members and
// gives none.
std::optional<JSONView> JSONView::member(std::string_view key) const {
  for (const Member& each : members()) {
    if (each.key == key) return each.value;
  }
  return std::nullopt;
}

JSONView::Range JSONView::elements() const {
  // The first and last index are equal, so a loop over a value that is not an array runs zero
  // times and callers need not test the kind first.
  if (!isArray()) return Range{storage_, index_, index_};
  return Range{storage_, index_ + 1, endOf(word())};
}

JSONView::MemberRange JSONView::members() const {
  if (!isObject()) return MemberRange(Range{storage_, index_, index_});
  return MemberRange(Range{storage_, index_ + 1, endOf(word())});
}

std::string JSONView::encoded() const {
  Counter counter;
  Writer<Counter>(*storage_, counter).value(index_);
  std::string out;
  out.reserve(counter.bytes);
  Appender appender{out};
  Writer<Appender>(*storage_, appender).value(index_);
  return out;
}

JSONView::Iterator JSONView::Range::begin() const {
  return Iterator(storage, first);
}

JSONView::Iterator JSONView::Range::end() const {
  return Iterator(storage, last);
}

JSONView::Iterator& JSONView::Iterator::operator++() {
  // Steps over a whole value, including everything inside a container, so iteration stays on one
  // level.
  index_ = following(*storage_, index_);
  return *this;
}

JSONView::Member JSONView::MemberRange::Iterator::operator*() const {
  // The underlying iterator stands on a key, which the parser stored as a string, so the optional
  // is filled; the value is the next word.
  const JSONView key = *keys_;
  return Member{*key.string(), JSONView(key.storage_, key.index_ + 1)};
}

JSONView::MemberRange::Iterator& JSONView::MemberRange::Iterator::operator++() {
  // The first step goes from the key to its value, the second over the value to the next key or to
  // the end.
  ++keys_;
  ++keys_;
  return *this;
}

}  // namespace Vorell
