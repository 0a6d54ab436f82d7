#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Vorell {

// One English line per event: a lower-case topic, a colon and what happened
// ("recording: stopped"). Any thread may log.
void log(const std::string& text);
void logError(const std::string& text);
// For the system log only: a copy that gives way to the running one must not touch
// that copy's log files.
void logToSystemOnly(const std::string& text);

// Detail lines, written only while detail logging is on.
void logDetail(const std::string& text);
// After the global shortcuts are registered: how many of them the session took.
void logShortcutSetup(std::size_t globalShortcutCount, std::size_t takenCount);
void logWindowsLetIn(std::size_t windowCount);
// Follows the detailed-log setting; the application sets it at launch and on every change.
void setLogsDetailsFlag(bool on);
bool logsDetailsFlag();

// A copy of the ring of recent lines, the oldest first.
std::vector<std::string> recentLogLines();

// Whether this run keeps a log file. Only the application as launched does: a test
// or a tool that never sets the log up writes no file.
enum class LogFileUse { none, thisRun };
LogFileUse logFileUse();
// Chooses the log file before the first line, and lets the log take over the
// reports of the settings files. False when the log was already in use, so the
// choice came too late.
bool setUpLog(LogFileUse use);

}  // namespace Vorell
