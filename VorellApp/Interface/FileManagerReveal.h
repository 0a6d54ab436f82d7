#pragma once

#include "VorellPlatform/Desktop/FileManager.h"

#include <QUrl>

#include <functional>

class QWidget;

namespace Vorell {

// Showing folders and captures in the desktop's file manager, with a note when what it shows
// lacks the edits the user made here. Each takes an optional window, the one that asked (notes
// are shown next to it), and an optional closure told how the request was shown.
using ShownInFileManager = std::function<void(VorellPlatform::FileManager::Outcome)>;

// Creates the folder when missing and opens it; the folder note when it applies, else nothing;
// a failure notice when it cannot be opened.
void openFolderInFileManager(const QUrl& folder, QWidget* window, ShownInFileManager shown = {});
// Who tells the user that nothing could show a file: the reveal itself, or the caller, which
// has more to say in the same notice.
enum class NothingShownTold { here, byCaller };

// Selects the capture file in a file manager window and shows its note when it applies.
void revealInFileManager(const QUrl& capture, QWidget* window, ShownInFileManager shown = {},
                         NothingShownTold nothingShown = NothingShownTold::here);
// Opens any link the application shows by what it names: a web page or other link by the
// desktop, a folder as above, a file selected in the file manager.
void openLink(const QUrl& url, ShownInFileManager shown = {});
// An existing directory once links are resolved; this desktop has no packages that look like files.
bool isPlainFolder(const QUrl& url);

}  // namespace Vorell
