#pragma once

#include "VorellCore/Base/ChoiceNames.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Vorell {

// The choice settings, stored as text: each raw value is its case name, but trayOnly keeps the
// name earlier versions stored.
enum class AfterCapture : std::uint8_t { markUp, editor, nothing };
enum class BarOnOpening : std::uint8_t { asLeft, folded, trayOnly };
enum class AfterRecording : std::uint8_t { editor, nothing };
enum class GlassMaterial : std::uint8_t { own, system };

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

}  // namespace Vorell
