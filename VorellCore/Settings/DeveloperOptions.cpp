/*
 * Finds developer options in a list of launch arguments and turns some of them into folders or
 * preview choices. The lookups skip the first element, which is the program, and work on any list
 * handed to them. By default that is commandLineArguments(), which stays empty unless
 * VORELL_DEVELOPER_BUILD is defined, so everything built on it then finds nothing. previewKnobs()
 * only parses, and applyPreviewKnobs() also passes the result on to the interface.
 */
#include "VorellCore/Settings/DeveloperOptions.h"

#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace Vorell {
namespace {

#ifdef VORELL_DEVELOPER_BUILD
// Read from the process itself, so the list exists before the application object.
std::vector<std::string> readLaunchArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < bytes.size()) {
    // Each argument ends with a zero byte: "app\0--glass\0own\0" gives three entries. A last piece
    // without that byte runs to the end, and an empty argument is kept as an empty text.
    size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    arguments.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}
#endif

}  // namespace

const std::vector<std::string>& commandLineArguments() {
#ifdef VORELL_DEVELOPER_BUILD
  static const std::vector<std::string> arguments = readLaunchArguments();
#else
  static const std::vector<std::string> arguments;
#endif
  return arguments;
}

bool isDeveloperBuild() {
#ifdef VORELL_DEVELOPER_BUILD
  return true;
#else
  return false;
#endif
}

bool hasDeveloperOption(const std::string& option, const std::vector<std::string>& arguments) {
  // The size check must come first, since begin() + 1 is not valid on an empty list.
  if (arguments.size() < 2) return false;
  return std::find(arguments.begin() + 1, arguments.end(), option) != arguments.end();
}

std::optional<std::string> valueForOption(const std::string& option, const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return std::nullopt;
  const auto found = std::find(arguments.begin() + 1, arguments.end(), option);
  if (found == arguments.end() || found + 1 == arguments.end()) return std::nullopt;
  return *(found + 1);
}

std::optional<std::filesystem::path> folderForOption(const std::string& option,
                                                     const std::vector<std::string>& arguments) {
  const auto value = valueForOption(option, arguments);
  if (!value) return std::nullopt;
  std::error_code ignored;
  std::filesystem::path folder = std::filesystem::absolute(*value, ignored);
  // absolute() gives an empty path when it fails, and the text is then used as it was typed.
  if (folder.empty()) folder = *value;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

bool anyDeveloperOption(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return false;
  return std::any_of(arguments.begin() + 1, arguments.end(),
                     [](const std::string& argument) { return argument.starts_with("--"); });
}

PreviewKnobs previewKnobs(const std::vector<std::string>& arguments) {
  PreviewKnobs knobs;
  if (const auto code = valueForOption("--language", arguments)) knobs.language = InterfaceLanguage::fromCode(*code);
  // An unknown material leaves the knob unset, whereas any unknown appearance or contrast below
  // sets its knob to false.
  if (const auto glass = valueForOption("--glass", arguments)) {
    if (*glass == "own") knobs.glass = GlassMaterial::own;
    if (*glass == "system") knobs.glass = GlassMaterial::system;
  }
  if (const auto appearance = valueForOption("--appearance", arguments)) knobs.dark = *appearance == "dark";
  if (const auto contrast = valueForOption("--contrast", arguments)) {
    knobs.increasedContrast = *contrast == "increased";
  }
  return knobs;
}

PreviewKnobs applyPreviewKnobs(const std::vector<std::string>& arguments) {
  const PreviewKnobs knobs = previewKnobs(arguments);
  if (knobs.language) setAppInterfaceLanguage(*knobs.language);
  // This tests whether a choice was made, not which one: "--appearance light" holds false and is
  // still passed on as an override.
  if (knobs.dark) setDarkAppearanceOverride(knobs.dark);
  if (knobs.increasedContrast) setHighContrastOverride(knobs.increasedContrast);
  return knobs;
}

}  // namespace Vorell
