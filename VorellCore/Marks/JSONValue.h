#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Vorell {

// A JSON number as it was read. Integers keep all 64 bits, so a large integer in an entry
// this version does not understand is written back unchanged; numbers still compare by
// value, an integer equalling the float of the same value.
class JSONNumber {
public:
  JSONNumber(double value = 0) : value_(value) {}
  JSONNumber(std::int64_t value) : value_(value) {}
  JSONNumber(std::uint64_t value);

  // The nearest 64-bit float, as marks read their coordinates.
  double toDouble() const;
  // The number as a 64-bit integer when it is exactly one.
  std::optional<std::int64_t> exactInteger() const;
  bool isFinite() const;
  // The shortest text that reads back as the same number; integers in full.
  std::string text() const;

  friend bool operator==(const JSONNumber& left, const JSONNumber& right);

private:
  std::variant<std::int64_t, std::uint64_t, double> value_;
};

// Any JSON value. Objects keep their keys sorted, which is also the order they are written in.
// Arrays and objects are shared between copies until one is changed, so carrying a large
// entry along (from the read document into the cache, the reading and the next write) costs
// nothing however big it is.
class JSONValue {
public:
  using Array = std::vector<JSONValue>;
  using Object = std::map<std::string, JSONValue>;
  // The kinds, in this order.
  enum class Kind { boolean, number, string, array, object, null };

  // Deeper documents are refused, so nothing that works on a value can run out of stack.
  static constexpr std::size_t deepestNesting = 512;

  JSONValue() : storage_(std::monostate{}) {}
  JSONValue(bool value) : storage_(value) {}
  JSONValue(JSONNumber value) : storage_(value) {}
  JSONValue(double value) : storage_(JSONNumber(value)) {}
  JSONValue(int value) : storage_(JSONNumber(std::int64_t{value})) {}
  JSONValue(std::int64_t value) : storage_(JSONNumber(value)) {}
  JSONValue(std::string value) : storage_(std::move(value)) {}
  JSONValue(const char* value) : storage_(std::string(value)) {}
  JSONValue(Array value) : storage_(std::make_shared<Array>(std::move(value))) {}
  JSONValue(Object value) : storage_(std::make_shared<Object>(std::move(value))) {}

  // Parses UTF-8 JSON text; none for anything that is not exactly one JSON value (bytes after
  // it, a NUL included, make the text invalid), for a number beyond a 64-bit float, or for
  // nesting deeper than `deepestNesting`.
  static std::optional<JSONValue> parse(std::string_view text);
  // Compact text, keys sorted at every depth, "/" unescaped; none when a number is not finite.
  std::optional<std::string> encoded() const;

  Kind kind() const;
  bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
  const bool* boolean() const { return std::get_if<bool>(&storage_); }
  const JSONNumber* number() const { return std::get_if<JSONNumber>(&storage_); }
  const std::string* string() const { return std::get_if<std::string>(&storage_); }
  const Array* array() const;
  const Object* object() const;
  // Changing a container shared with another copy first gives this value its own.
  Array* array();
  Object* object();

  // The member of an object, none when absent or not an object.
  const JSONValue* member(const std::string& key) const;

  friend bool operator==(const JSONValue& left, const JSONValue& right);

private:
  std::variant<bool, JSONNumber, std::string, std::shared_ptr<Array>, std::shared_ptr<Object>, std::monostate> storage_;
};

}  // namespace Vorell
