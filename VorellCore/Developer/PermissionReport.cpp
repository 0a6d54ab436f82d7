/*
 * Words the findings of a permission check as report lines, in a fixed order. It asks the system
 * nothing: permissionReportLines takes the facts as given, shortens the program's path through
 * homeRelativePath and spells the flags through truth.
 */
#include "VorellCore/Developer/PermissionReport.h"

namespace Vorell {
namespace {

const char* truth(bool value) {
  return value ? "true" : "false";
}

}  // namespace

std::string homeRelativePath(const std::string& path, const std::string& home) {
  // Without a home of its own (or with "/" as one) nothing reads shorter.
  if (home.empty() || home == "/") return path;
  std::string written;
  std::size_t from = 0;
  // Each search resumes behind the last match, so replaced text is not looked at again: with home
  // "/home/a", "/home/a/x:/home/a/y" becomes "~/x:~/y".
  for (std::size_t found = path.find(home); found != std::string::npos; found = path.find(home, from)) {
    written += path.substr(from, found - from) + "~";
    from = found + home.size();
  }
  return written + path.substr(from);
}

// A refusal takes the place of the display and window counts. The helper is said to have been
// asked forward only if it is also running, whatever the other flag holds.
std::vector<std::string> permissionReportLines(const PermissionFacts& facts) {
  const ScreenContentAnswer& content = facts.screenContent;
  return {
      "identifier " + (facts.identifier.empty() ? std::string("none") : facts.identifier) + ", at " +
          homeRelativePath(facts.programPath, facts.userHome),
      std::string("allowed before asking: ") + truth(facts.allowedBeforeAsking),
      std::string("asking returned: ") + truth(facts.askingReturned),
      content.refusal ? "the X server refused: " + *content.refusal
                      : "the X server answered: " + std::to_string(content.displays) + " display(s), " +
                            std::to_string(content.windows) + " window(s)",
      std::string("allowed after asking: ") + truth(facts.allowedAfterAsking),
      std::string("the system's question is on screen: ") + truth(facts.systemQuestionIsShowing),
      std::string("its helper is running: ") + truth(facts.helperIsRunning) +
          "; asked to come forward: " + truth(facts.helperIsRunning && facts.helperCameForward),
      "in front now: " + facts.frontProgram.value_or("nothing"),
      std::string("accessibility: ") + truth(facts.accessibility),
  };
}

}  // namespace Vorell
