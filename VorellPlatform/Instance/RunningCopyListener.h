#pragma once

#include "VorellCore/Files/FileDescriptor.h"

#include <QObject>

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QSocketNotifier;

namespace VorellPlatform {

// The copy of the application that holds the instance lock, as another launch sees it.
struct RunningCopy {
  pid_t processIdentifier = 0;
  // The program file it runs from; empty when it cannot be read.
  std::string programPath;
};

// Where the lock holder listens: "$XDG_RUNTIME_DIR" when it is the user's own private
// folder, else the lock's folder.
std::filesystem::path runningCopySocketPath(const std::filesystem::path& lockFolder);

// A second launch asks the lock holder to come to the front. Only a listener of this
// same user is asked and believed; none when nobody answered within the time.
std::optional<RunningCopy> askRunningCopyToComeForward(const std::filesystem::path& socketPath,
                                                       int connectAttempts = 10, int answerMilliseconds = 2000);

// The lock holder's side: a user-only local socket that takes one request, to come
// forward, from processes of the same user, and answers it. Runs on the main loop.
class RunningCopyListener : public QObject {
  Q_OBJECT

public:
  static constexpr std::size_t requestLimit = 64;

  explicit RunningCopyListener(std::function<void()> onComeForward, QObject* parent = nullptr);
  ~RunningCopyListener() override;

  // Only the lock holder listens, so whatever is at the path is left over from a
  // copy that ended and is replaced.
  bool listen(const std::filesystem::path& socketPath);
  const std::filesystem::path& socketPath() const { return path_; }
  // Requests answered so far.
  int answeredRequests() const { return answered_; }

private:
  struct Caller;
  void acceptCallers();
  void readFrom(Caller* caller);
  void dropCaller(Caller* caller);

  std::function<void()> onComeForward_;
  std::filesystem::path path_;
  Vorell::FileDescriptor descriptor_;
  QSocketNotifier* notifier_ = nullptr;
  std::vector<std::unique_ptr<Caller>> callers_;
  int answered_ = 0;
};

}  // namespace VorellPlatform
