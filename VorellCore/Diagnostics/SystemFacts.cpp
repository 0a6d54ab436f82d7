/*
 * Chooses the wording for the host and the system from values already read. Each choice falls back
 * in steps when a value is absent or empty, and systemVersionText can add the kernel to the name
 * that systemNameFromOsRelease finds.
 */
#include "VorellCore/Diagnostics/SystemFacts.h"

#include <map>

namespace Vorell {

namespace {

std::string unquoted(std::string_view value) {
  // Only a value with the same quote at both ends is unwrapped; anything else is returned
  // unchanged.
  if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front()) {
    return std::string(value);
  }
  const char quote = value.front();
  value = value.substr(1, value.size() - 2);
  std::string text;
  for (std::size_t index = 0; index < value.size(); ++index) {
    // Inside double quotes a backslash is dropped and the character after it kept, so \" gives a
    // plain quote. Single quotes keep backslashes, and so does a last character with nothing after
    // it.
    if (quote == '"' && value[index] == '\\' && index + 1 < value.size()) ++index;
    text.push_back(value[index]);
  }
  return text;
}

}  // namespace

std::string localHostNameFrom(const std::optional<std::string>& prettyHostName,
                              const std::optional<std::string>& processHostName) {
  if (prettyHostName && !prettyHostName->empty()) return *prettyHostName;
  if (!processHostName) return "-";
  std::string name = *processHostName;
  static constexpr std::string_view local = ".local";
  // Removes every occurrence, not just an ending: "den.local.local" becomes "den". The search goes
  // on from the cut, where the next piece has moved up.
  for (auto found = name.find(local); found != std::string::npos; found = name.find(local, found)) {
    name.erase(found, local.size());
  }
  return name;
}

std::string systemNameFromOsRelease(std::string_view osRelease) {
  std::map<std::string, std::string, std::less<>> values;
  while (!osRelease.empty()) {
    const auto end = osRelease.find('\n');
    std::string_view line = osRelease.substr(0, end);
    osRelease = end == std::string_view::npos ? std::string_view() : osRelease.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto equals = line.find('=');
    if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
    // A repeated key overwrites the earlier value, even with an empty one.
    values[std::string(line.substr(0, equals))] = unquoted(line.substr(equals + 1));
  }
  if (const auto pretty = values.find("PRETTY_NAME"); pretty != values.end() && !pretty->second.empty()) {
    return pretty->second;
  }
  // Without a pretty name, NAME=Sample and VERSION_ID="12" give "Sample 12"; without a version the
  // name stands alone.
  const auto name = values.find("NAME");
  if (name == values.end() || name->second.empty()) return "Linux";
  const auto version = values.find("VERSION_ID");
  return version == values.end() || version->second.empty() ? name->second : name->second + " " + version->second;
}

std::string systemVersionText(const std::string& systemName, const std::string& kernelRelease) {
  if (kernelRelease.empty()) return systemName;
  return systemName + ", kernel " + kernelRelease;
}

}  // namespace Vorell
