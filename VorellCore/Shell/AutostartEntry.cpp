#include "VorellCore/Shell/AutostartEntry.h"

#include <QDir>

#include <cstdlib>
#include <string_view>

namespace Vorell {

namespace {

constexpr std::string_view reservedCharacters = " \t\n\"'\\><~|&;$*?#()`";

// Escapes that every string value of a desktop entry goes through last.
std::string valueEscaped(const std::string& text) {
  std::string escaped;
  for (char character : text) {
    switch (character) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += character;
    }
  }
  return escaped;
}

}  // namespace

std::string desktopEntryExecArgument(const std::string& argument) {
  const bool quoted = argument.empty() || argument.find_first_of(reservedCharacters) != std::string::npos;
  std::string written;
  if (quoted) written += '"';
  for (char character : argument) {
    if (character == '%') {
      written += "%%";
    } else if (quoted && (character == '"' || character == '`' || character == '$' || character == '\\')) {
      written += '\\';
      written += character;
    } else {
      written += character;
    }
  }
  if (quoted) written += '"';
  return valueEscaped(written);
}

std::string autostartExecValue(const std::filesystem::path& program) {
  const std::string path = program.string();
  if (path.find('%') == std::string::npos) return desktopEntryExecArgument(path);
  // Launchers expand "%%" to "%" only when they start the entry; GLib looks the unexpanded
  // first word up as a program before that and refuses the entry when it is not found. A shell
  // that runs its first argument keeps the doubled percent out of the first word.
  return desktopEntryExecArgument("/bin/sh") + " -c " + desktopEntryExecArgument("exec \"$0\"") + " " +
         desktopEntryExecArgument(path);
}

std::string autostartEntryText(const std::string& name, const std::filesystem::path& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         valueEscaped(name) +
         "\n"
         "Exec=" +
         autostartExecValue(program) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::filesystem::path autostartEntryPath(const std::string& bundleIdentifier) {
  std::filesystem::path config;
  if (const char* home = std::getenv("XDG_CONFIG_HOME"); home != nullptr && home[0] == '/') {
    config = home;
  } else {
    config = std::filesystem::path(QDir::homePath().toStdString()) / ".config";
  }
  return config / "autostart" / (bundleIdentifier + ".desktop");
}

}  // namespace Vorell
