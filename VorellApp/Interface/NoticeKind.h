#pragma once

#include "VorellCore/Interface/InterfaceColors.h"

#include <cstdint>
#include <string_view>

namespace Vorell {

// What a notice says about the outcome; fixes its symbol, fill and log level.
enum class NoticeKind : std::uint8_t { success = 0, info = 1, warning = 2, failure = 3, working = 4 };

std::string_view noticeSymbolName(NoticeKind kind);
// The role colour whose 0.86 alpha fills the notice.
const NamedColor& noticeRoleColor(NoticeKind kind);
// Warnings and failures are written to the log as errors.
bool noticeLogsAsError(NoticeKind kind);

}  // namespace Vorell
