#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Vorell {

// Shown texts are worded for this desktop: where a text names a part of another desktop
// system (its file browser, settings app, dock, its name, its modifier key symbols), the
// matching Linux words of the same language take its place.
namespace PlatformWords {

struct Rewording {
  std::string_view from;
  std::string_view to;
};

// A language's rewordings in the order they are tried: whole sentences and phrases first, so
// that articles and cases stay right, single words last.
std::span<const Rewording> rewordings(InterfaceLanguage language);

// Key symbols as the names on a PC keyboard: modifiers joined by "+" in the order Ctrl, Alt,
// Shift, Super, and the named keys (Esc, Enter, Backspace, Tab, Delete and the like).
std::string keyNames(std::string_view text);

std::string apply(std::string_view text, InterfaceLanguage language);

// Menu titles and common commands in the words the two big Linux desktops use in the language
// (where they differ, the one both know), for the command's English text; none for any other
// text. A "%@" in a command's English stands for one value, such as the product's name. The
// caller's Traditional Chinese, when given, tells a command from another sense of its English.
std::optional<std::string> commandWords(std::string_view english, InterfaceLanguage language,
                                        std::string_view traditional = {});

}  // namespace PlatformWords
}  // namespace Vorell
