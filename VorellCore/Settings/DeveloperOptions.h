#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"
#include "VorellCore/Settings/SettingsChoices.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Vorell {

// The launch arguments every developer option is read from, program first.
// Shipping builds read none: the list is empty and no option is ever found.
const std::vector<std::string>& commandLineArguments();

// True in a developer build, which reads the launch arguments; false in a shipping build.
bool isDeveloperBuild();

// True when the list holds exactly this option; the first element is the program.
bool hasDeveloperOption(const std::string& option, const std::vector<std::string>& arguments);

// The argument after the first one equal to the option, whatever it is; none when the option is
// absent or last.
std::optional<std::string> valueForOption(const std::string& option,
                                          const std::vector<std::string>& arguments = commandLineArguments());

// The option's value as a folder, relative ones taken from the current folder, created with its
// parents. A folder that cannot be made is still given: the report written into it fails later.
std::optional<std::filesystem::path> folderForOption(
    const std::string& option, const std::vector<std::string>& arguments = commandLineArguments());

// True when some argument after the program begins with "--".
bool anyDeveloperOption(const std::vector<std::string>& arguments = commandLineArguments());

// One run's look, chosen on the command line: "--language" (a language's code), "--glass"
// ("own" or "system"), "--appearance" ("dark", anything else light) and "--contrast"
// ("increased", anything else normal). Values are compared exactly; an absent option or one
// without a value chooses nothing.
struct PreviewKnobs {
  std::optional<InterfaceLanguage> language;
  std::optional<GlassMaterial> glass;
  std::optional<bool> dark;
  std::optional<bool> increasedContrast;
  bool operator==(const PreviewKnobs&) const = default;
};
PreviewKnobs previewKnobs(const std::vector<std::string>& arguments);

// Sets the run's language, appearance and contrast from the knobs before the application
// object exists; the stored settings keep their values. The glass is given back for the
// interface to take.
PreviewKnobs applyPreviewKnobs(const std::vector<std::string>& arguments = commandLineArguments());

}  // namespace Vorell
