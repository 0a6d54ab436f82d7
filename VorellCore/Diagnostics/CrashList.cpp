/*
 * Turns a JSON crash list into sorted, named records. Entries are filtered by shape and program
 * first, then sorted, and named last, because naming depends on the order: the earliest crash
 * within a second gets the plain name.
 */
#include "VorellCore/Diagnostics/CrashList.h"

#include "VorellCore/Base/Product.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>

namespace Vorell {

namespace {

std::tm systemLocalTime(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

std::string momentText(const std::tm& moment) {
  std::array<char, 32> text{};
  const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%d-%H%M%S", &moment);
  return std::string(text.data(), length);
}

}  // namespace

std::vector<CrashRecord> crashRecordsFromList(std::string_view json, const std::vector<std::string>& programNames,
                                              const std::function<std::tm(std::time_t)>& localTime) {
  // Exceptions are off: malformed text gives a discarded value, which is no array and so ends as
  // an empty list.
  const nlohmann::json list = nlohmann::json::parse(json, nullptr, false);
  if (!list.is_array()) return {};
  std::vector<CrashRecord> records;
  for (const nlohmann::json& entry : list) {
    if (!entry.is_object()) continue;
    const auto exe = entry.find("exe");
    const auto time = entry.find("time");
    const auto pid = entry.find("pid");
    if (exe == entry.end() || !exe->is_string() || time == entry.end() || !time->is_number_integer() ||
        pid == entry.end() || !pid->is_number_integer()) {
      continue;
    }
    // Only the last part of the path is compared, so "/opt/tools/demo" matches "demo".
    const std::string program = std::filesystem::path(exe->get<std::string>()).filename().string();
    if (std::find(programNames.begin(), programNames.end(), program) == programNames.end()) continue;
    records.push_back({{}, pid->get<std::int64_t>(), time->get<std::int64_t>()});
  }
  // The process id settles equal times, so the names do not depend on the order of the list.
  std::stable_sort(records.begin(), records.end(), [](const CrashRecord& a, const CrashRecord& b) {
    return a.timeMicroseconds != b.timeMicroseconds ? a.timeMicroseconds < b.timeMicroseconds : a.pid < b.pid;
  });
  std::set<std::string> taken;
  for (CrashRecord& record : records) {
    // Fractions of a second are dropped, so crashes at 10.2 s and 10.9 s share a stem.
    const auto seconds = static_cast<std::time_t>(record.timeMicroseconds / 1'000'000);
    const std::string stem =
        std::string(Product::name) + "-" + momentText(localTime ? localTime(seconds) : systemLocalTime(seconds));
    std::string name = stem + ".crash";
    // A failed insert means the name is taken; a later crash with process id 42 then ends in
    // "-42.crash".
    if (!taken.insert(name).second) {
      name = stem + "-" + std::to_string(record.pid) + ".crash";
      taken.insert(name);
    }
    record.fileName = std::move(name);
  }
  return records;
}

}  // namespace Vorell
