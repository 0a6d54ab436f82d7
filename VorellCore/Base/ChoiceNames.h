#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace Vorell {

// Enumerations stored as text: each case's raw value is its name. A specialisation beside the
// enumeration lists the names in the order of the cases.
template <typename Choice>
struct ChoiceNames;

template <typename Choice>
constexpr std::string_view rawValue(Choice choice) {
  return ChoiceNames<Choice>::names[static_cast<size_t>(choice)];
}

// The case whose raw value is exactly the text, compared case-sensitively.
template <typename Choice>
constexpr std::optional<Choice> choiceFromRaw(std::string_view raw) {
  const auto& names = ChoiceNames<Choice>::names;
  for (size_t index = 0; index < names.size(); ++index) {
    if (names[index] == raw) return static_cast<Choice>(index);
  }
  return std::nullopt;
}

template <typename Choice>
constexpr auto allCases() {
  std::array<Choice, ChoiceNames<Choice>::names.size()> cases{};
  for (size_t index = 0; index < cases.size(); ++index) cases[index] = static_cast<Choice>(index);
  return cases;
}

}  // namespace Vorell
