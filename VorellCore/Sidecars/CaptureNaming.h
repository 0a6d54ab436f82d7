#pragma once

#include <QTimeZone>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace Vorell {

// The names of new captures.
namespace CaptureNaming {

// "2025-03-07 09.05.02": the date's wall-clock time in the zone.
std::string timestampName(std::chrono::system_clock::time_point date, const QTimeZone& timeZone);

// The name as `uniqueURL` numbers it: attempt 1 is "base.ext", attempt n "base (n).ext".
std::filesystem::path numberedURL(const std::filesystem::path& folder, const std::string& base,
                                  const std::string& extension, std::int64_t attempt);

// The first URL in numbering order that the test does not call taken. The test answers
// taken or not, or stops the numbering with its own failure, which is given back.
template <typename Failure>
std::variant<std::filesystem::path, Failure> uniqueURL(
    const std::filesystem::path& folder, const std::string& base, const std::string& extension,
    const std::function<std::variant<bool, Failure>(const std::filesystem::path&)>& isTaken) {
  for (std::int64_t attempt = 1;; ++attempt) {
    std::filesystem::path candidate = numberedURL(folder, base, extension, attempt);
    auto taken = isTaken(candidate);
    if (auto* failure = std::get_if<Failure>(&taken)) return std::move(*failure);
    if (!std::get<bool>(taken)) return candidate;
  }
}

}  // namespace CaptureNaming
}  // namespace Vorell
