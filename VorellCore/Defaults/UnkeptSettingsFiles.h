#pragma once

#include <filesystem>
#include <functional>

namespace Vorell::UnkeptSettingsFiles {

// Settings files that are left in place unread (a FIFO, a device, a folder, a file that cannot
// be read), so that the settings changed in this run are not kept: the user is told once a run
// for each, on screen. The teller is called on the thread that read the file; files found
// before a teller is set wait for it.
void setTeller(std::function<void(const std::filesystem::path& file)> teller);
void tell(const std::filesystem::path& file);

}  // namespace Vorell::UnkeptSettingsFiles
