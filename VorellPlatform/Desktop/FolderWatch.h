#pragma once

#include <QObject>

#include <filesystem>
#include <map>
#include <functional>
#include <memory>
#include <set>
#include <string>

class QSocketNotifier;

namespace VorellPlatform {

// Tells which entries of a folder any program wrote, renamed or removed (inotify), so that what
// shows a file can follow it when it is edited by hand. Names come in batches, each name once a
// batch, as the main loop reads them. Main thread; a folder that cannot be watched tells nothing.
class FolderWatch : public QObject {
public:
  using Handler = std::function<void(const std::filesystem::path& folder, const std::set<std::string>& names)>;

  explicit FolderWatch(Handler handler);
  ~FolderWatch() override;
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Watches exactly these folders from now on.
  void watch(const std::set<std::filesystem::path>& folders);
  std::set<std::filesystem::path> watched() const;
  // Tells at once what the system has queued so far, without waiting for the main loop.
  void readNow() { readEvents(); }

private:
  void readEvents();

  Handler handler_;
  int descriptor_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::map<int, std::filesystem::path> folders_;
};

}  // namespace VorellPlatform
