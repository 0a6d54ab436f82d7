#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace Vorell {

// A JSON number as it was read. Integers keep all 64 bits, so a large integer in an entry
// this version does not understand is written back unchanged; numbers still compare by
// value, an integer equalling the float of the same value.
class JSONNumber {
public:
  JSONNumber(double value = 0) : value_(value) {}
  JSONNumber(std::int64_t value) : value_(value) {}
  JSONNumber(std::uint64_t value);

  // Written without a fraction or an exponent (and held as an integer).
  bool isInteger() const { return !std::holds_alternative<double>(value_); }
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

}  // namespace Vorell
