#include "VorellCore/Base/JSONNumber.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace Vorell {

namespace {

constexpr double twoToThe63 = 9223372036854775808.0;
constexpr double twoToThe64 = 18446744073709551616.0;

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

}  // namespace Vorell
