#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vorell {

// The eight interface languages, in the order of the language menus.
class InterfaceLanguage {
public:
  enum Value : std::uint8_t {
    traditionalChinese,
    simplifiedChinese,
    english,
    japanese,
    korean,
    german,
    french,
    spanish,
  };

  constexpr InterfaceLanguage(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  // The language whose code is exactly the text (case-sensitive, nothing trimmed).
  static std::optional<InterfaceLanguage> fromCode(std::string_view code);
  static const std::array<InterfaceLanguage, 8>& allCases();

  std::string code() const;
  std::string nativeName() const;
  std::vector<std::string> recognitionLanguages() const;
  std::vector<std::string> preferredLanguages() const;

private:
  Value value_;
};

}  // namespace Vorell
