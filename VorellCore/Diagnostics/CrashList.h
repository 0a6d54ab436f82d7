#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Vorell {

// One crash of this program that the system kept (systemd-coredump's record), with the name
// its text takes in an archive.
struct CrashRecord {
  std::string fileName;
  std::int64_t pid = 0;
  // Microseconds since the epoch.
  std::int64_t timeMicroseconds = 0;
  bool operator==(const CrashRecord&) const = default;
};

// The crashes of programs whose file name is one of `programNames`, from the JSON list that
// `coredumpctl --json=short list` prints, oldest first. Each is named by the product and its
// moment in local time ("Vorell-2025-05-03-101112.crash"); two in one second get the process
// id after it. Anything but a list of records reads as no crashes; a malformed record is
// passed over.
std::vector<CrashRecord> crashRecordsFromList(std::string_view json, const std::vector<std::string>& programNames,
                                              const std::function<std::tm(std::time_t)>& localTime = {});

}  // namespace Vorell
