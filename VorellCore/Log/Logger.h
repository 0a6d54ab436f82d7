#pragma once

#include "VorellCore/Log/LogFile.h"
#include "VorellCore/Log/LogLine.h"

#include <atomic>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Vorell {

// The log of one run: every line goes to the system log, to a ring of recent lines
// and to the run's log file, masked of the user's home folder and escaped to one line first. The process has
// one (`shared`); tests make their own over a folder of their choice.
class Logger {
public:
  static constexpr std::size_t ringSize = 300;

  enum class Level { debug, normal, error };
  using SystemLog = std::function<void(Level, const std::string&)>;
  using LocalClock = std::function<std::tm()>;

  struct Setup {
    // None: this run keeps no log file.
    std::optional<std::filesystem::path> logFolder;
    std::string homePath;
    // Empty: no system log.
    SystemLog systemLog;
    // Empty: the wall clock in local time.
    LocalClock clock;
  };

  explicit Logger(Setup setup);
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  static Logger& shared();
  static bool sharedIsMade();

  void log(const std::string& text);
  void logError(const std::string& text);
  // Only while detail logging is on.
  void logDetail(const std::string& text);
  void logToSystemOnly(const std::string& text);

  void setLogsDetails(bool on) { logsDetails_.store(on, std::memory_order_relaxed); }
  bool logsDetails() const { return logsDetails_.load(std::memory_order_relaxed); }

  std::vector<std::string> recentLines() const;
  // The run's log file, made (and the files rotated) at its first use.
  LogFile* logFile();

private:
  // The text as it is written: the home folder masked, control characters escaped.
  std::string shown(const std::string& text) const;
  void appendLogLine(const std::string& text, LogMark mark);
  LogFile* logFileLocked();
  std::tm now() const;

  Setup setup_;
  std::atomic<bool> logsDetails_{false};
  mutable std::mutex mutex_;
  std::deque<std::string> ring_;
  bool fileMade_ = false;
  std::unique_ptr<LogFile> file_;
};

}  // namespace Vorell
