#include "VorellApp/Developer/PermissionCheck.h"

#include "VorellApp/Permissions/Permission.h"
#include "VorellCore/Base/Product.h"
#include "VorellCore/Developer/PermissionReport.h"
#include "VorellCore/Files/StagedFile.h"
#include "VorellPlatform/Developer/ScreenContent.h"
#include "VorellPlatform/Display/WindowActivation.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace Vorell {
namespace {

bool screenRecordingAllowed() {
  return permissionState(Permission::screenRecording) == Permission::State::allowed;
}

// The user's own home from the password database: a run in a home of its own has another HOME.
std::string userHome() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace

void checkPermission(const std::filesystem::path& folder, std::function<void(int status)> done) {
  auto facts = std::make_shared<PermissionFacts>();
  facts->identifier = Product::bundleIdentifier();
  facts->programPath = QCoreApplication::applicationFilePath().toStdString();
  facts->userHome = userHome();
  facts->allowedBeforeAsking = screenRecordingAllowed();
  // An X server lets every client read the screen: the ask has nobody to ask, and returns the
  // state as it stands.
  facts->askingReturned = screenRecordingAllowed();
  auto* context = QCoreApplication::instance();
  QTimer::singleShot(permissionQuestionWaitMilliseconds, context, [facts, folder, done, context] {
    facts->screenContent = VorellPlatform::askScreenContent();
    facts->allowedAfterAsking = screenRecordingAllowed();
    facts->systemQuestionIsShowing = systemQuestionIsShowing();
    // No helper shows a question of the system's here, so none is running or comes forward.
    facts->helperIsRunning = false;
    QTimer::singleShot(permissionFrontWaitMilliseconds, context, [facts, folder, done, context] {
      facts->frontProgram = VorellPlatform::activeWindowProgram();
      facts->accessibility = permissionState(Permission::accessibility) == Permission::State::allowed;
      // A report that cannot be written is no reason to stop: the run ends as it would.
      StagedFile::replace(folder / "permission.txt", joinedLines(permissionReportLines(*facts)));
      QTimer::singleShot(permissionLingerMilliseconds, context, [done] { done(0); });
    });
  });
}

}  // namespace Vorell
