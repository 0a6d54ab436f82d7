#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <optional>
#include <string>
#include <string_view>

namespace Vorell {

// Menu titles and common commands in the words the two big Linux desktops use in the language
// (where they differ, the one both know), for the command's English text; none for any other
// text. A "%1" in a command's English stands for one value, such as the product's name. The
// caller's Traditional Chinese, when given, tells a command from another sense of its English.
std::optional<std::string> commandWords(std::string_view english, InterfaceLanguage language,
                                        std::string_view traditional = {});

}  // namespace Vorell
