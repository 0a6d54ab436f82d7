#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Vorell {

// Simplified Chinese texts are derived from the Traditional Chinese ones: mainland usage for
// Taiwanese words and phrases first, then the script transform for the remaining characters.
namespace SimplifiedChinese {

using Replacement = std::pair<std::string_view, std::string_view>;

// Whole texts with a fixed Simplified form.
const std::unordered_map<std::string, std::string>& overrides();
// Word and phrase replacements in the order they are applied; longer phrases come first.
std::span<const Replacement> phraseTable();

std::string convert(std::string_view traditional);

}  // namespace SimplifiedChinese
}  // namespace Vorell
