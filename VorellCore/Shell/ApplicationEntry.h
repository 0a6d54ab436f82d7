#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <filesystem>
#include <string>

namespace Vorell {

// The locale a desktop entry or AppStream file names this interface language by; empty for
// English, which the untranslated keys hold.
std::string desktopLocale(InterfaceLanguage language);

// What the application menu and software centres say of the program, in the language.
std::string applicationGenericName(InterfaceLanguage language);
std::string applicationSummary(InterfaceLanguage language);
// Search words, each ending in ";" as a desktop entry lists them.
std::string applicationKeywords(InterfaceLanguage language);

// The desktop entry that puts the installed program in the application menu, with its name,
// kind, summary and search words in every interface language, the icon of the bundle
// identifier and the windows' class, which the login entry names the same way.
std::string applicationEntryText(const std::filesystem::path& program);

// The AppStream file of the same program, which software centres read: its identifier, the
// desktop entry that starts it, the summary in every language, its maker and the release.
std::string applicationMetainfoText(const std::string& version, const std::string& releaseDate,
                                    const std::string& developer);

}  // namespace Vorell
