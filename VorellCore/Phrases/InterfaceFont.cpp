#include "VorellCore/Phrases/InterfaceFont.h"

#include <algorithm>
#include <cmath>

#include <array>
#include <charconv>
#include <map>
#include <mutex>

namespace Vorell {
namespace {

// Shortest form that reads back as the same double; whole numbers keep ".0".
std::string decimal(double value) {
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  std::string text(buffer.data(), error == std::errc() ? end : buffer.data());
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

QString cjkFamily(std::string_view code) {
  if (code == "zh-Hant") return QStringLiteral("Noto Sans CJK TC");
  if (code == "zh-Hans") return QStringLiteral("Noto Sans CJK SC");
  if (code == "ko") return QStringLiteral("Noto Sans CJK KR");
  if (code == "ja") return QStringLiteral("Noto Sans CJK JP");
  return {};
}

struct FontCache {
  std::mutex lock;
  std::map<std::string, QFont> fonts;
};

}  // namespace

std::string interfaceFontKey(bool monospacedDigits, InterfaceLanguage language, double size, double weight) {
  return decimal(size) + "|" + decimal(weight) + "|" + (monospacedDigits ? "true" : "false") + "|" + language.code();
}

QStringList interfaceFontFamilies(InterfaceLanguage language) {
  // DejaVu Sans draws every digit at one width, so it serves with or without monospaced digits.
  QStringList families{QStringLiteral("DejaVu Sans")};
  for (const auto& code : language.preferredLanguages()) {
    const auto prefix = code.substr(0, code.rfind('-'));
    for (const auto& candidate : {code, prefix, code.substr(0, 2)}) {
      const auto family = cjkFamily(candidate);
      if (!family.isEmpty() && !families.contains(family)) families.append(family);
    }
  }
  // Every language may show a file name in another script.
  for (const auto* code : {"zh-Hant", "zh-Hans", "ja", "ko"}) {
    const auto family = cjkFamily(code);
    if (!families.contains(family)) families.append(family);
  }
  return families;
}

QFont::Weight interfaceFontWeight(double weight) {
  struct Step {
    double from;
    QFont::Weight weight;
  };
  // The lower bounds between the usual named weights.
  constexpr std::array<Step, 8> steps{{{0.59, QFont::Black},
                                       {0.48, QFont::ExtraBold},
                                       {0.35, QFont::Bold},
                                       {0.26, QFont::DemiBold},
                                       {0.11, QFont::Medium},
                                       {-0.2, QFont::Normal},
                                       {-0.5, QFont::Light},
                                       {-0.7, QFont::ExtraLight}}};
  for (const auto& step : steps) {
    if (weight >= step.from) return step.weight;
  }
  return QFont::Thin;
}

const QFont& interfaceFont(bool monospacedDigits, InterfaceLanguage language, double size, double weight) {
  static FontCache cache;
  const auto key = interfaceFontKey(monospacedDigits, language, size, weight);
  std::lock_guard guard(cache.lock);
  if (auto hit = cache.fonts.find(key); hit != cache.fonts.end()) return hit->second;
  QFont font;
  font.setFamilies(interfaceFontFamilies(language));
  // Sizes are in the interface's points, which are logical pixels on every screen;
  // a typographic point size would grow with the screen's dots per inch.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size > 0 ? size : 13.0))));
  font.setWeight(interfaceFontWeight(weight));
  return cache.fonts.emplace(key, font).first->second;
}

}  // namespace Vorell
