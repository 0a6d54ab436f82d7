#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Vorell {

// The choice settings; each raw value is its case name, stored as text.
enum class AfterCapture : std::uint8_t { markUp, editor, nothing };
enum class BarOnOpening : std::uint8_t { asLeft, folded, menuBarOnly };
enum class AfterRecording : std::uint8_t { editor, nothing };
enum class GlassMaterial : std::uint8_t { own, system };

template <typename Choice>
struct ChoiceNames;
template <>
struct ChoiceNames<AfterCapture> {
  static constexpr std::array<std::string_view, 3> names{"markUp", "editor", "nothing"};
};
template <>
struct ChoiceNames<BarOnOpening> {
  static constexpr std::array<std::string_view, 3> names{"asLeft", "folded", "menuBarOnly"};
};
template <>
struct ChoiceNames<AfterRecording> {
  static constexpr std::array<std::string_view, 2> names{"editor", "nothing"};
};
template <>
struct ChoiceNames<GlassMaterial> {
  static constexpr std::array<std::string_view, 2> names{"own", "system"};
};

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
