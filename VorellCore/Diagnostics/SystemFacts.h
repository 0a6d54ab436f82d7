#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Vorell {

// The computer's name as reports and archive names show it: the desktop's pretty host name
// when it has one, else the process's host name without ".local", else "-".
std::string localHostNameFrom(const std::optional<std::string>& prettyHostName,
                              const std::optional<std::string>& processHostName);

// The system's name from an os-release file: PRETTY_NAME, else NAME and VERSION_ID, else
// "Linux"; quotes and their escapes undone.
std::string systemNameFromOsRelease(std::string_view osRelease);

// "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64"; without a kernel release, the name.
std::string systemVersionText(const std::string& systemName, const std::string& kernelRelease);

}  // namespace Vorell
