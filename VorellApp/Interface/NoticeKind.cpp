/*
 * Maps each kind of notice to its symbol, its colour and its log level, with no state, so a new
 * kind needs a decision in all three functions.
 */
#include "VorellApp/Interface/NoticeKind.h"

namespace Vorell {

std::string_view noticeSymbolName(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::success:
      return "vorell.check.circle";
    case NoticeKind::info:
      return "vorell.info";
    case NoticeKind::warning:
      return "vorell.warning";
    case NoticeKind::failure:
      return "vorell.failure";
    case NoticeKind::working:
      return "vorell.hourglass";
  }
  // Reached only by a value outside the enum. Without a default label, compilers can warn when a
  // kind has no case.
  return "vorell.info";
}

const NamedColor& noticeRoleColor(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::success:
      return successColor();
    case NoticeKind::warning:
      return warningColor();
    case NoticeKind::failure:
      return failureColor();
    case NoticeKind::info:
    case NoticeKind::working:
      return accentColor();
  }
  return accentColor();
}

bool noticeLogsAsError(NoticeKind kind) {
  return kind == NoticeKind::warning || kind == NoticeKind::failure;
}

}  // namespace Vorell
