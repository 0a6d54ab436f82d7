#pragma once

#include "VorellCore/Log/Logger.h"

#include <string>

namespace Vorell::SystemLog {

// The system's log (syslog), under the lower-case product name.
void send(Logger::Level level, const std::string& text);

}  // namespace Vorell::SystemLog
