#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace VorellPlatform {

// Showing files and folders to the user: the desktop's file manager through its session-bus
// interface, else the desktop's default handler for a folder.
namespace FileManager {

// How the request was shown in the end.
enum class Outcome { fileManager, defaultHandler, nothing };

using Done = std::function<void(Outcome)>;

// The bus name of the file manager interface: the freedesktop one unless changed, as tests do
// to talk to a file manager of their own or to one that does not exist.
QString serviceName();
void setServiceName(const QString& name);

// The encoded file URL of an absolute path; none for an empty or relative path.
std::optional<QString> fileUri(const std::filesystem::path& path);

// Selects the files in a file manager window. Without a file manager, the folder of the first
// file opens with the default handler. `done` runs once, later, on this thread.
void showItems(const std::vector<std::filesystem::path>& files, Done done);
// Opens the folders in the file manager; without one, the first folder with the default handler.
void showFolders(const std::vector<std::filesystem::path>& folders, Done done);

// Opens an existing folder, given by an absolute path, with the desktop's default handler.
bool openWithDefaultHandler(const std::filesystem::path& folder);

}  // namespace FileManager
}  // namespace VorellPlatform
