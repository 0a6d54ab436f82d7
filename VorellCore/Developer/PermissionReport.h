#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Vorell {

// What the X server said when asked for its screens and windows: their numbers, or why it
// refused.
struct ScreenContentAnswer {
  int displays = 0;
  int windows = 0;
  // "xcb 1 the connection failed": the domain, the code and its description.
  std::optional<std::string> refusal;
};

// What the permission check saw, in the order it looked.
struct PermissionFacts {
  std::string identifier;
  std::string programPath;
  std::string userHome;
  bool allowedBeforeAsking = false;
  bool askingReturned = false;
  ScreenContentAnswer screenContent;
  bool allowedAfterAsking = false;
  bool systemQuestionIsShowing = false;
  // This desktop has no helper that shows the system's question.
  bool helperIsRunning = false;
  bool helperCameForward = false;
  std::optional<std::string> frontProgram;
  bool accessibility = false;
};

// The path with every occurrence of the home folder written "~".
std::string homeRelativePath(const std::string& path, const std::string& home);

// The nine lines of "permission.txt".
std::vector<std::string> permissionReportLines(const PermissionFacts& facts);

}  // namespace Vorell
