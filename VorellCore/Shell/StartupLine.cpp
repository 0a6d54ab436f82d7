#include "VorellCore/Shell/StartupLine.h"

#include "VorellCore/Base/Product.h"

namespace Vorell {

std::string appVersionText(const std::string& shortVersion, const std::string& buildNumber) {
  if (shortVersion.empty()) return "development build";
  return shortVersion + " (" + (buildNumber.empty() ? std::string("\u2013") : buildNumber) + ")";
}

std::string appVersionText() {
  return appVersionText(Product::shortVersion(), Product::buildNumber());
}

std::string startupLine(const std::string& versionText, const std::string& systemVersion, int screenCount) {
  return std::string(Product::name) + " " + versionText + " started on " + systemVersion + ", " +
         std::to_string(screenCount) + " screen(s); " + "Vorell shipping build: developer options are off";
}

}  // namespace Vorell
