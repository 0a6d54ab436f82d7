/*
 * Remembers one version text, built by versionText for recording and comparing alike, and reports
 * whether it changed.
 */
#include "VorellCore/Updates/UpdateKnown.h"

namespace Vorell {

std::optional<QString> UpdateKnown::versionText(const QString& display, const QString& build, const QString& running) {
  const QString shown = display.trimmed();
  const QString number = build.trimmed();
  if (!shown.isEmpty()) {
    // With 2.1 running, display 2.1 and build 40 give "2.1 (40)", while display 2.2 stays "2.2".
    if (shown != running || number.isEmpty()) return shown;
    return shown + QStringLiteral(" (") + number + QStringLiteral(")");
  }
  if (!number.isEmpty()) return number;
  return std::nullopt;
}

bool UpdateKnown::record(const QString& display, const QString& build, const QString& running) {
  std::optional<QString> text = versionText(display, build, running);
  // An offer without any text leaves the known one in place.
  if (!text || text == version) return false;
  version = std::move(text);
  return true;
}

bool UpdateKnown::forget() {
  if (!version) return false;
  version.reset();
  return true;
}

bool UpdateKnown::forgetIfSame(const QString& display, const QString& build, const QString& running) {
  const std::optional<QString> text = versionText(display, build, running);
  // The finished texts are compared, so a different running version can make the same update look
  // different.
  if (!text || !version || *text != *version) return false;
  version.reset();
  return true;
}

}  // namespace Vorell
