#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <QFont>
#include <QStringList>

#include <string>

namespace Vorell {

// The font in which the interface draws its texts: the system face with the fonts that carry
// the language's script next, so every text of that language has its glyphs. The weight is
// the platform-neutral number from -1 (thinnest) through 0 (regular) to 1 (heaviest).
// Equal arguments give the same cached font.
const QFont& interfaceFont(bool monospacedDigits, InterfaceLanguage language, double size, double weight);

// The weights the interface's texts are drawn in.
namespace FontWeight {
inline constexpr double regular = 0;
inline constexpr double medium = 0.23;
inline constexpr double semibold = 0.3;
}  // namespace FontWeight

// The cache key: "13.0|0.0|true|en".
std::string interfaceFontKey(bool monospacedDigits, InterfaceLanguage language, double size, double weight);
// The families tried in order for the language.
QStringList interfaceFontFamilies(InterfaceLanguage language);
QFont::Weight interfaceFontWeight(double weight);

}  // namespace Vorell
