#pragma once

#include <optional>
#include <string>

namespace VorellPlatform {

// What the system tells about this computer, each read at the call; none (or empty) when it
// cannot be had.

// The desktop's pretty host name ("Ann's Laptop"), from systemd-hostnamed over the system bus.
std::optional<std::string> prettyHostName();
// gethostname's answer.
std::optional<std::string> processHostName();
// The distribution's name from os-release and the kernel's release:
// "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64".
std::string linuxVersionText();
// The machine's model from the firmware tables ("ThinkPad X1 Carbon Gen 9"); empty when none.
std::string computerModel();

}  // namespace VorellPlatform
