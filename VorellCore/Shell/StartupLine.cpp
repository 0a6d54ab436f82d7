/*
 * Words the line that reports the program's start, with its version, system, screen count and kind
 * of build. Each overload with fewer parameters fills in the running program's own values and
 * calls the fuller one, whose result depends on its arguments and the product name.
 */
#include "VorellCore/Shell/StartupLine.h"

#include "VorellCore/Base/Product.h"
#include "VorellCore/Settings/DeveloperOptions.h"

namespace Vorell {

std::string appVersionText(const std::string& shortVersion, const std::string& buildNumber) {
  // Without a version the build number is dropped as well, even if there is one.
  if (shortVersion.empty()) return "development build";
  // 1.2 with build 34 reads "1.2 (34)"; a missing build number shows as a dash in the brackets.
  return shortVersion + " (" + (buildNumber.empty() ? std::string("\u2013") : buildNumber) + ")";
}

std::string appVersionText() {
  return appVersionText(Product::shortVersion(), Product::buildNumber());
}

std::string buildDescription(bool developerBuild) {
  return developerBuild ? "Vorell developer build: developer options are on"
                        : "Vorell shipping build: developer options are off";
}

std::string buildDescription() {
  return buildDescription(isDeveloperBuild());
}

std::string startupLine(const std::string& versionText, const std::string& systemVersion, int screenCount,
                        bool developerBuild) {
  // The conversion to std::string lets the additions after it join strings even if the name is a
  // plain character array.
  return std::string(Product::name) + " " + versionText + " started on " + systemVersion + ", " +
         std::to_string(screenCount) + " screen(s); " + buildDescription(developerBuild);
}

std::string startupLine(const std::string& versionText, const std::string& systemVersion, int screenCount) {
  return startupLine(versionText, systemVersion, screenCount, isDeveloperBuild());
}

}  // namespace Vorell
