#pragma once

#include "VorellCore/Base/JSONNumber.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Vorell {

class JSONView;

// JSON text the program did not write itself (a sidecar, a settings file, the clipboard), read
// whole into a compact, read-only form. Every reader of such text comes through here, so each
// refuses the same things: more bytes than its limit (checked before anything is allocated),
// nesting deeper than its limit, anything that is not exactly one JSON value (bytes after it,
// a NUL among them, are refused), text that is not UTF-8, and an object with a key twice,
// which no writer of ours makes and whose readings would differ (the last one would win, and a
// write would drop the first one's contents).
//
// A value takes one word of eight bytes, a float or a large integer two, and a string its
// bytes and a length; so a document never takes more than about four times its text. A number
// whose shortest form would denote another value (a 30-digit integer, 1e-400) is kept as its
// text, so that it is written back unchanged.
class JSONDocument {
public:
  enum class Refusal { tooLarge, tooDeep, notJSON, notUTF8, repeatedKey, numberOutOfRange };

  struct Limits {
    std::size_t largestBytes = 0;
    std::size_t deepestNesting = 512;
  };

  static std::variant<JSONDocument, Refusal> read(std::string_view text, const Limits& limits);

  JSONView root() const;

  // Appends `text` as a JSON string the way every writer of the program does: "/" and
  // everything beyond ASCII as they are, control characters escaped.
  static void appendQuoted(std::string& out, std::string_view text);

  struct Storage;

private:
  explicit JSONDocument(std::unique_ptr<Storage> storage);

  std::shared_ptr<const Storage> storage_;
};

// One value of a document; valid while the document lives.
class JSONView {
public:
  enum class Kind { boolean, number, string, array, object, null };

  Kind kind() const;
  bool isNull() const { return kind() == Kind::null; }
  bool isArray() const { return kind() == Kind::array; }
  bool isObject() const { return kind() == Kind::object; }
  std::optional<bool> boolean() const;
  // For a number kept as its text, the nearest 64-bit float.
  std::optional<JSONNumber> number() const;
  // The number has no exact 64-bit form and is kept as its text.
  bool isNumberKeptAsText() const;
  std::optional<std::string_view> string() const;

  // The elements of an array or the members of an object; none for anything else.
  std::size_t size() const;
  // The member of an object, none when absent or not an object.
  std::optional<JSONView> member(std::string_view key) const;

  struct Member;
  class Iterator;
  struct Range {
    Iterator begin() const;
    Iterator end() const;
    const JSONDocument::Storage* storage;
    std::uint32_t first;
    std::uint32_t last;
  };
  // The elements of an array in order; empty for anything else.
  Range elements() const;
  // The members of an object in the order of the text; empty for anything else.
  class MemberRange;
  MemberRange members() const;

  // Compact text, keys sorted at every depth, as the program writes every document.
  std::string encoded() const;

private:
  friend class JSONDocument;
  JSONView(const JSONDocument::Storage* storage, std::uint32_t index) : storage_(storage), index_(index) {}
  std::uint64_t word() const;

  const JSONDocument::Storage* storage_;
  std::uint32_t index_;
};

struct JSONView::Member {
  std::string_view key;
  JSONView value;
};

class JSONView::Iterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = JSONView;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = JSONView;

  JSONView operator*() const { return JSONView(storage_, index_); }
  Iterator& operator++();
  Iterator operator++(int) {
    Iterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const Iterator& left, const Iterator& right) { return left.index_ == right.index_; }

private:
  friend struct JSONView::Range;
  friend class JSONView::MemberRange;
  Iterator(const JSONDocument::Storage* storage, std::uint32_t index) : storage_(storage), index_(index) {}

  const JSONDocument::Storage* storage_ = nullptr;
  std::uint32_t index_ = 0;
};

class JSONView::MemberRange {
public:
  class Iterator {
  public:
    Member operator*() const;
    Iterator& operator++();
    friend bool operator==(const Iterator& left, const Iterator& right) { return left.keys_ == right.keys_; }

  private:
    friend class MemberRange;
    explicit Iterator(JSONView::Iterator keys) : keys_(keys) {}
    JSONView::Iterator keys_;
  };
  Iterator begin() const { return Iterator(JSONView::Iterator(range_.storage, range_.first)); }
  Iterator end() const { return Iterator(JSONView::Iterator(range_.storage, range_.last)); }

private:
  friend class JSONView;
  explicit MemberRange(Range range) : range_(range) {}
  Range range_;
};

}  // namespace Vorell
