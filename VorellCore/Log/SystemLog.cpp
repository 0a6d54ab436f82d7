/*
 * Writes lines to syslog at the priority of their level, after opening it once.
 */
#include "VorellCore/Log/SystemLog.h"

#include "VorellCore/Base/Product.h"

#include <syslog.h>

#include <mutex>

namespace Vorell::SystemLog {

void send(Logger::Level level, const std::string& text) {
  static std::once_flag opened;
  // openlog keeps the pointer to the name, so the name must stay valid for later calls.
  std::call_once(opened, [] { ::openlog(Product::lowercaseName, LOG_PID, LOG_USER); });
  int priority = LOG_NOTICE;
  if (level == Logger::Level::debug) priority = LOG_DEBUG;
  if (level == Logger::Level::error) priority = LOG_ERR;
  ::syslog(priority, "%s", text.c_str());
}

}  // namespace Vorell::SystemLog
