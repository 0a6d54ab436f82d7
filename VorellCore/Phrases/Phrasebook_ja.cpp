#include "Phrases/TranslationTables.h"

#include <array>

namespace Vorell {
namespace {

// Japanese interface texts, keyed by their English wording.
// clang-format off
constexpr std::array<TranslationEntry, 0> table{{

}};
// clang-format on

}  // namespace

std::span<const TranslationEntry> japaneseTranslations() { return table; }

}  // namespace Vorell
