#pragma once

#include <string>

namespace Vorell {

// The running version as the log and the About section show it: "1.2 (34)", an en dash
// for a missing build number, "development build" without a version.
std::string appVersionText(const std::string& shortVersion, const std::string& buildNumber);
std::string appVersionText();

// What kind of build runs, as the start-up line and the diagnostics report end with it: a
// developer build says so, since it reads options that a shipping build never reads.
std::string buildDescription(bool developerBuild);
std::string buildDescription();

// The first line of every run: what runs, on what, with how many screens, and the build.
std::string startupLine(const std::string& versionText, const std::string& systemVersion, int screenCount,
                        bool developerBuild);
std::string startupLine(const std::string& versionText, const std::string& systemVersion, int screenCount);

}  // namespace Vorell
