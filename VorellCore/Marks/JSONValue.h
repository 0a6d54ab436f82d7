#pragma once

#include "VorellCore/Base/JSONNumber.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Vorell {

// A JSON value the program builds to write it. Objects keep their keys sorted, which is also the
// order they are written in. Arrays and objects are shared between copies until one is changed.
// Text from outside is read as a JSONDocument instead.
class JSONValue {
public:
  using Array = std::vector<JSONValue>;
  using Object = std::map<std::string, JSONValue>;
  // The kinds, in this order.
  enum class Kind { boolean, number, string, array, object, null };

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
