/*
 * Holds one setting as a tagged union that can nest, since arrays and dictionaries contain further
 * values. The constructor chosen by the argument's type fixes the kind, kind() reports it, and
 * each typed accessor gives a pointer into the value, or null when another kind is held.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Vorell {

class DefaultsValue;
using DefaultsArray = std::vector<DefaultsValue>;
using DefaultsDictionary = std::map<std::string, DefaultsValue>;

// One typed value of the defaults store: the kinds a settings file can hold.
class DefaultsValue {
public:
  // Must stay in the order of the alternatives in storage_, because kind() casts the variant's
  // index: integer is 1, as std::int64_t is there.
  enum class Kind { boolean, integer, real, string, data, date, array, dictionary };

  DefaultsValue(bool value) : storage_(value) {}
  DefaultsValue(int value) : storage_(std::int64_t{value}) {}
  DefaultsValue(std::int64_t value) : storage_(value) {}
  DefaultsValue(double value) : storage_(value) {}
  // Without this overload a literal such as "YES" would convert to bool and be stored as true. The
  // pointer must not be null.
  DefaultsValue(const char* value) : storage_(std::string(value)) {}
  DefaultsValue(std::string value) : storage_(std::move(value)) {}
  DefaultsValue(QByteArray value) : storage_(std::move(value)) {}
  DefaultsValue(QDateTime value) : storage_(std::move(value)) {}
  DefaultsValue(DefaultsArray value) : storage_(std::make_shared<DefaultsArray>(std::move(value))) {}
  DefaultsValue(DefaultsDictionary value) : storage_(std::make_shared<DefaultsDictionary>(std::move(value))) {}

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  bool isNumber() const { return kind() == Kind::integer || kind() == Kind::real; }

  const bool* boolean() const { return std::get_if<bool>(&storage_); }
  const std::int64_t* integer() const { return std::get_if<std::int64_t>(&storage_); }
  const double* real() const { return std::get_if<double>(&storage_); }
  const std::string* string() const { return std::get_if<std::string>(&storage_); }
  const QByteArray* data() const { return std::get_if<QByteArray>(&storage_); }
  const QDateTime* date() const { return std::get_if<QDateTime>(&storage_); }
  const DefaultsArray* array() const;
  const DefaultsDictionary* dictionary() const;

  // A Boolean or a number as a real; none for every other kind.
  std::optional<double> numberValue() const;

  friend bool operator==(const DefaultsValue& left, const DefaultsValue& right);

private:
  // Containers sit behind pointers because they hold this very type. Copies of a value share them,
  // and the accessors hand them out only as const.
  std::variant<bool, std::int64_t, double, std::string, QByteArray, QDateTime, std::shared_ptr<DefaultsArray>,
               std::shared_ptr<DefaultsDictionary>>
      storage_;
};

}  // namespace Vorell
