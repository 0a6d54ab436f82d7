#pragma once

#include <string>

namespace Vorell {

// The running version as the log and the About section show it: "1.2 (34)", an en dash
// for a missing build number, "development build" without a version.
std::string appVersionText(const std::string& shortVersion, const std::string& buildNumber);
std::string appVersionText();

// The first line of every run: what runs, on what, with how many screens.
std::string startupLine(const std::string& versionText, const std::string& systemVersion, int screenCount);

}  // namespace Vorell
