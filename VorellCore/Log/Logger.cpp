/*
 * Turns each message into one masked, escaped line and hands it to a system log callback, a
 * bounded ring in memory and a log file. The public calls prepare the text and run the callback
 * without the mutex; appendLogLine then takes it to stamp, keep and write the line. That one mutex
 * guards both the ring and the file, which is made on first use.
 */
#include "VorellCore/Log/Logger.h"

#include "VorellCore/Diagnostics/DiagnosticReport.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Log/SystemLog.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace Vorell {
namespace {

// HOME counts only when it is an absolute path; otherwise the password database is asked. Trailing
// slashes are cut, so "/home/user/" gives "/home/user" and "/" gives an empty path.
std::string readHomePath() {
  std::string home;
  if (const char* fromEnvironment = std::getenv("HOME"); fromEnvironment && fromEnvironment[0] == '/') {
    home = fromEnvironment;
  } else {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) {
      home = found->pw_dir;
    }
  }
  while (!home.empty() && home.back() == '/') home.pop_back();
  return home;
}

std::atomic<bool> sharedMade{false};

}  // namespace

// Masking runs before escaping, because escaping doubles backslashes and could change a home path
// so that it no longer matches.
std::string Logger::shown(const std::string& text) const {
  // One event is one line, whatever a file name or a system error holds.
  return LogLine::escaped(DiagnosticReport::maskHome(text, setup_.homePath));
}

Logger::Logger(Setup setup) : setup_(std::move(setup)) {}

Logger& Logger::shared() {
  // Never destroyed, so that a line written while the process ends still has a log.
  static Logger* logger =
      new Logger(Setup{logFileUse() == LogFileUse::thisRun ? std::optional(logFolderURL()) : std::nullopt,
                       readHomePath(),
                       Vorell::SystemLog::send,
                       {}});
  // Set after construction, so that sharedIsMade() can answer without making the logger.
  sharedMade.store(true);
  return *logger;
}

bool Logger::sharedIsMade() {
  return sharedMade.load();
}

void Logger::log(const std::string& text) {
  auto masked = shown(text);
  if (setup_.systemLog) setup_.systemLog(Level::normal, masked);
  appendLogLine(masked, LogMark::plain);
}

void Logger::logError(const std::string& text) {
  auto masked = shown(text);
  if (setup_.systemLog) setup_.systemLog(Level::error, masked);
  appendLogLine(masked, LogMark::error);
}

void Logger::logDetail(const std::string& text) {
  if (!logsDetails()) return;
  auto masked = shown(text);
  if (setup_.systemLog) setup_.systemLog(Level::debug, masked);
  // Only the ring and the file get the prefix; the system log marks a detail by its debug level.
  appendLogLine(LogLine::detailPrefix + masked, LogMark::plain);
}

void Logger::logToSystemOnly(const std::string& text) {
  if (setup_.systemLog) setup_.systemLog(Level::normal, shown(text));
}

std::vector<std::string> Logger::recentLines() const {
  std::lock_guard lock(mutex_);
  return {ring_.begin(), ring_.end()};
}

LogFile* Logger::logFile() {
  std::lock_guard lock(mutex_);
  return logFileLocked();
}

// The caller holds mutex_, which cannot be locked twice by one thread, so appendLogLine uses this
// and not logFile(). fileMade_ is set even without a folder, which settles the question once.
LogFile* Logger::logFileLocked() {
  if (!fileMade_) {
    fileMade_ = true;
    if (setup_.logFolder) file_ = std::make_unique<LogFile>(*setup_.logFolder);
  }
  return file_.get();
}

std::tm Logger::now() const {
  if (setup_.clock) return setup_.clock();
  std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return local;
}

void Logger::appendLogLine(const std::string& text, LogMark mark) {
  std::lock_guard lock(mutex_);
  // The time is taken under the lock so that the file and the ring are in time order.
  auto line = LogLine::compose(LogLine::timeText(now()), mark, text);
  ring_.push_back(line);
  while (ring_.size() > ringSize) ring_.pop_front();
  if (auto* file = logFileLocked()) file->writeLine(line);
}

}  // namespace Vorell
