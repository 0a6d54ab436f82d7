#pragma once

#include "VorellCore/Diagnostics/CrashList.h"

#include <optional>
#include <string>
#include <vector>

namespace VorellPlatform {

// The crashes of this program that systemd-coredump recorded, read through the `coredumpctl`
// found on PATH, oldest first; none when it is missing, fails or keeps no crash of ours.
std::vector<Vorell::CrashRecord> crashReportFiles();

// What `coredumpctl info` tells of one of them (signal, stack, modules); none when it cannot
// be had. At most a few megabytes.
std::optional<std::string> crashReportText(const Vorell::CrashRecord& record);

}  // namespace VorellPlatform
