#include "Phrases/TranslationTables.h"

#include <array>

namespace Vorell {
namespace {

// Korean interface texts, keyed by their English wording.
// clang-format off
constexpr std::array<TranslationEntry, 0> table{{

}};
// clang-format on

}  // namespace

std::span<const TranslationEntry> koreanTranslations() { return table; }

}  // namespace Vorell
