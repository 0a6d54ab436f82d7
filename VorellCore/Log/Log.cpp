/*
 * Gives the program plain functions that hand over to one shared logger. The functions for detail
 * lines ask the logger's flag first, so the ones that take counts build their text only when it is
 * wanted. setUpLog has to run before anything logs, because once the logger is made the choice of
 * file can no longer change.
 */
#include "VorellCore/Log/Log.h"

#include "VorellCore/Log/LogLine.h"
#include "VorellCore/Log/Logger.h"

#include "VorellCore/Defaults/Defaults.h"

#include <atomic>

namespace Vorell {
namespace {

std::atomic<LogFileUse> chosenUse{LogFileUse::none};

Logger& logger() {
  return Logger::shared();
}

}  // namespace

void log(const std::string& text) {
  logger().log(text);
}
void logError(const std::string& text) {
  logger().logError(text);
}
void logToSystemOnly(const std::string& text) {
  logger().logToSystemOnly(text);
}

void logDetail(const std::string& text) {
  if (logger().logsDetails()) logger().logDetail(text);
}

void logShortcutSetup(std::size_t globalShortcutCount, std::size_t takenCount) {
  if (logger().logsDetails()) logger().logDetail(LogLine::shortcutSetup(globalShortcutCount, takenCount));
}

void logWindowsLetIn(std::size_t windowCount) {
  if (logger().logsDetails()) logger().logDetail(LogLine::windowsLetIn(windowCount));
}

void setLogsDetailsFlag(bool on) {
  logger().setLogsDetails(on);
}
bool logsDetailsFlag() {
  return logger().logsDetails();
}

std::vector<std::string> recentLogLines() {
  return logger().recentLines();
}

LogFileUse logFileUse() {
  return chosenUse.load();
}

bool setUpLog(LogFileUse use) {
  Vorell::Defaults::setReporter([](const std::string& line) { logError(line); });
  if (Logger::sharedIsMade()) return false;
  // Stored before the logger is made, so that logFileUse() already gives the choice while that
  // happens.
  chosenUse.store(use);
  logger();
  return true;
}

}  // namespace Vorell
