#pragma once

#include <cstddef>
#include <ctime>
#include <string>

namespace Vorell {

// What stands between a log line's time and its text.
enum class LogMark : char { plain = ' ', error = '!' };

// The text of log lines: the line format and the detail lines built from other parts' values.
namespace LogLine {

// A middle dot and a space, in front of the text of a detail line.
inline constexpr const char* detailPrefix = "\u00B7 ";

// "HH:mm:ss", local wall-clock time on a 24-hour clock.
std::string timeText(const std::tm& localTime);
// The text as one line of valid UTF-8: control characters (C0, DEL, C1, the Unicode line and
// paragraph separators) become \n, \r, \t or \xHH / \uHHHH, a byte that is not UTF-8 becomes \xHH,
// and a backslash is doubled so that an escape reads back as one. Names of files and windows
// and system errors come from outside and may hold any of these.
std::string escaped(const std::string& text);
// The time, a space, the mark, a space and the text.
std::string compose(const std::string& time, LogMark mark, const std::string& text);

std::string shortcutSetup(std::size_t globalShortcutCount, std::size_t failedCount);
std::string windowsLetIn(std::size_t windowCount);

}  // namespace LogLine
}  // namespace Vorell
