#pragma once

#include <filesystem>
#include <functional>

namespace Vorell {

// Seconds the check waits at its steps: for the system's question to come up after the ask,
// for the front window to settle, and with the report written before it ends.
inline constexpr int permissionQuestionWaitMilliseconds = 1500;
inline constexpr int permissionFrontWaitMilliseconds = 800;
inline constexpr int permissionLingerMilliseconds = 25000;

// The tool mode "--check-permission": how screen recording stands before and after asking,
// what the X server shows, whether a question of the system's is up, which program is in front
// and whether accessibility is on, written as "permission.txt" into the folder before the
// check lingers with whatever the desktop shows. Main thread.
void checkPermission(const std::filesystem::path& folder, std::function<void(int status)> done);

}  // namespace Vorell
