/*
 * Builds the names of new captures from a moment in time and from a counter.
 */
#include "VorellCore/Sidecars/CaptureNaming.h"

#include <QDateTime>

#include <cstdio>

namespace Vorell::CaptureNaming {

std::string timestampName(std::chrono::system_clock::time_point date, const QTimeZone& timeZone) {
  auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
  QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds, timeZone);
  QDate day = local.date();
  QTime time = local.time();
  char text[64];
  // QTime gives -1 for the parts of an invalid time, so invalid parts are written as zeros.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d.%02d.%02d", day.isValid() ? day.year() : 0,
                day.isValid() ? day.month() : 0, day.isValid() ? day.day() : 0, time.isValid() ? time.hour() : 0,
                time.isValid() ? time.minute() : 0, time.isValid() ? time.second() : 0);
  return text;
}

std::filesystem::path numberedURL(const std::filesystem::path& folder, const std::string& base,
                                  const std::string& extension, std::int64_t attempt) {
  std::string name = base;
  if (attempt > 1) name += " (" + std::to_string(attempt) + ")";
  // The extension is appended, not replaced: replace_extension would take the ".02" of "2025-03-07
  // 09.05.02" for an extension and drop the seconds.
  return folder / (name + "." + extension);
}

}  // namespace Vorell::CaptureNaming
