#pragma once

#include <QRectF>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QScreen;

namespace Vorell {

class CheckReport;

// How long a report picture may take before the report says it never came.
inline constexpr std::chrono::seconds reportPictureLimit{15};

// Photographs our windows in an area of a screen (as `pictureOfScreenRect` takes it) into
// "<name>.png" in the folder, replacing a picture of that name. Never fails: a picture that
// cannot be had leaves one "no picture <name>: <why>" line in the report. Only on the main
// thread, which keeps serving events while the picture is written.
void saveAPicture(const QRectF& area, const QScreen* screen, const std::string& name,
                  const std::filesystem::path& folder, CheckReport& report);

// Runs the work on a thread of its own while the main thread serves events, and gives its
// message, or the one for a picture that had not come when the limit passed. Work still running
// then finishes on its own and is no longer waited for.
std::optional<std::string> finishPictureWithin(std::function<std::optional<std::string>()> work,
                                               std::chrono::milliseconds limit);

}  // namespace Vorell
