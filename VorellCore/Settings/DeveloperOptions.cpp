#include "VorellCore/Settings/DeveloperOptions.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace Vorell {
namespace {

#ifdef VORELL_DEVELOPER_BUILD
// Read from the process itself, so the list exists before the application object.
std::vector<std::string> readLaunchArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    arguments.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}
#endif

}  // namespace

const std::vector<std::string>& commandLineArguments() {
#ifdef VORELL_DEVELOPER_BUILD
  static const std::vector<std::string> arguments = readLaunchArguments();
#else
  static const std::vector<std::string> arguments;
#endif
  return arguments;
}

bool hasDeveloperOption(const std::string& option, const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return false;
  return std::find(arguments.begin() + 1, arguments.end(), option) != arguments.end();
}

}  // namespace Vorell
