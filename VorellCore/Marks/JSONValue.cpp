#include "VorellCore/Marks/JSONValue.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace Vorell {

namespace {

constexpr double twoToThe63 = 9223372036854775808.0;
constexpr double twoToThe64 = 18446744073709551616.0;

// Builds the value straight from the parser's events, so no second tree is made.
class ValueBuilder {
public:
  using json = nlohmann::json;

  bool null() { return put(JSONValue()); }
  bool boolean(bool value) { return put(JSONValue(value)); }
  bool number_integer(json::number_integer_t value) { return put(JSONValue(JSONNumber(std::int64_t{value}))); }
  bool number_unsigned(json::number_unsigned_t value) { return put(JSONValue(JSONNumber(std::uint64_t{value}))); }
  bool number_float(json::number_float_t value, const std::string&) {
    // A number too large for a float is refused rather than read as infinity.
    if (!std::isfinite(value)) return false;
    return put(JSONValue(value));
  }
  bool string(std::string& value) { return put(JSONValue(std::move(value))); }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(JSONValue(JSONValue::Object{})); }
  bool key(std::string& value) {
    key_ = std::move(value);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(JSONValue(JSONValue::Array{})); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  std::optional<JSONValue> result() { return std::move(root_); }

private:
  // Places a value in the open container, or makes it the root.
  JSONValue* place(JSONValue value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &*root_;
    }
    JSONValue& container = *open_.back();
    if (auto* array = container.array()) {
      array->push_back(std::move(value));
      return &array->back();
    }
    // A repeated key keeps its last value.
    auto [slot, inserted] = container.object()->insert_or_assign(std::move(key_), std::move(value));
    return &slot->second;
  }
  bool put(JSONValue value) {
    place(std::move(value));
    return true;
  }
  bool open(JSONValue container) {
    if (open_.size() >= JSONValue::deepestNesting) return false;
    // Pointers stay valid: a container is only appended to while it is the innermost open one.
    open_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  std::optional<JSONValue> root_;
  std::vector<JSONValue*> open_;
  std::string key_;
};

void appendEscaped(std::string& out, const std::string& text) {
  out.push_back('"');
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          constexpr const char* digits = "0123456789abcdef";
          out += "\\u00";
          out.push_back(digits[(c >> 4) & 0xF]);
          out.push_back(digits[c & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

bool appendEncoded(std::string& out, const JSONValue& value) {
  switch (value.kind()) {
    case JSONValue::Kind::null:
      out += "null";
      return true;
    case JSONValue::Kind::boolean:
      out += *value.boolean() ? "true" : "false";
      return true;
    case JSONValue::Kind::number:
      if (!value.number()->isFinite()) return false;
      out += value.number()->text();
      return true;
    case JSONValue::Kind::string:
      appendEscaped(out, *value.string());
      return true;
    case JSONValue::Kind::array: {
      out.push_back('[');
      bool first = true;
      for (const JSONValue& element : *value.array()) {
        if (!first) out.push_back(',');
        first = false;
        if (!appendEncoded(out, element)) return false;
      }
      out.push_back(']');
      return true;
    }
    case JSONValue::Kind::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : *value.object()) {
        if (!first) out.push_back(',');
        first = false;
        appendEscaped(out, key);
        out.push_back(':');
        if (!appendEncoded(out, member)) return false;
      }
      out.push_back('}');
      return true;
    }
  }
  return false;
}

}  // namespace

JSONNumber::JSONNumber(std::uint64_t value) {
  // Unsigned storage only for what a signed integer cannot hold, so each value has one form.
  if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    value_ = static_cast<std::int64_t>(value);
  } else {
    value_ = value;
  }
}

double JSONNumber::toDouble() const {
  return std::visit([](auto number) { return static_cast<double>(number); }, value_);
}

std::optional<std::int64_t> JSONNumber::exactInteger() const {
  if (auto integer = std::get_if<std::int64_t>(&value_)) return *integer;
  if (auto real = std::get_if<double>(&value_)) {
    if (std::trunc(*real) == *real && *real >= -twoToThe63 && *real < twoToThe63) {
      return static_cast<std::int64_t>(*real);
    }
  }
  return std::nullopt;
}

bool JSONNumber::isFinite() const {
  auto real = std::get_if<double>(&value_);
  return !real || std::isfinite(*real);
}

std::string JSONNumber::text() const {
  char buffer[64];
  const auto written =
      std::visit([&](auto number) { return std::to_chars(buffer, buffer + sizeof buffer, number); }, value_);
  return std::string(buffer, written.ptr);
}

bool operator==(const JSONNumber& left, const JSONNumber& right) {
  // Integers compare exactly; an integer and a float are equal only when the float is that integer.
  const auto integerEqualsReal = [](auto integer, double real) {
    if (std::trunc(real) != real) return false;
    if constexpr (std::is_same_v<decltype(integer), std::int64_t>) {
      return real >= -twoToThe63 && real < twoToThe63 && static_cast<std::int64_t>(real) == integer;
    } else {
      return real >= 0 && real < twoToThe64 && static_cast<std::uint64_t>(real) == integer;
    }
  };
  return std::visit(
      [&](auto a, auto b) -> bool {
        using A = decltype(a);
        using B = decltype(b);
        if constexpr (std::is_same_v<A, double> && std::is_same_v<B, double>) {
          return a == b;
        } else if constexpr (std::is_same_v<A, double>) {
          return integerEqualsReal(b, a);
        } else if constexpr (std::is_same_v<B, double>) {
          return integerEqualsReal(a, b);
        } else {
          // Signed and unsigned never hold the same value: unsigned is kept only above the signed range.
          if constexpr (std::is_same_v<A, B>) {
            return a == b;
          } else {
            return false;
          }
        }
      },
      left.value_, right.value_);
}

std::optional<JSONValue> JSONValue::parse(std::string_view text) {
  // The parser takes a NUL for the end of its input and would ignore everything after it.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  ValueBuilder builder;
  try {
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return builder.result();
}

std::optional<std::string> JSONValue::encoded() const {
  std::string out;
  if (!appendEncoded(out, *this)) return std::nullopt;
  return out;
}

JSONValue::Kind JSONValue::kind() const {
  return static_cast<Kind>(storage_.index());
}

const JSONValue::Array* JSONValue::array() const {
  const auto* shared = std::get_if<std::shared_ptr<Array>>(&storage_);
  return shared ? shared->get() : nullptr;
}

const JSONValue::Object* JSONValue::object() const {
  const auto* shared = std::get_if<std::shared_ptr<Object>>(&storage_);
  return shared ? shared->get() : nullptr;
}

JSONValue::Array* JSONValue::array() {
  auto* shared = std::get_if<std::shared_ptr<Array>>(&storage_);
  if (!shared) return nullptr;
  if (shared->use_count() > 1) *shared = std::make_shared<Array>(**shared);
  return shared->get();
}

JSONValue::Object* JSONValue::object() {
  auto* shared = std::get_if<std::shared_ptr<Object>>(&storage_);
  if (!shared) return nullptr;
  if (shared->use_count() > 1) *shared = std::make_shared<Object>(**shared);
  return shared->get();
}

bool operator==(const JSONValue& left, const JSONValue& right) {
  if (left.storage_.index() != right.storage_.index()) return false;
  return std::visit(
      [&](const auto& a) -> bool {
        using Held = std::decay_t<decltype(a)>;
        const auto& b = std::get<Held>(right.storage_);
        if constexpr (std::is_same_v<Held, std::shared_ptr<JSONValue::Array>> ||
                      std::is_same_v<Held, std::shared_ptr<JSONValue::Object>>) {
          return a == b || *a == *b;
        } else {
          return a == b;
        }
      },
      left.storage_);
}

const JSONValue* JSONValue::member(const std::string& key) const {
  const Object* members = object();
  if (!members) return nullptr;
  auto found = members->find(key);
  return found == members->end() ? nullptr : &found->second;
}

}  // namespace Vorell
