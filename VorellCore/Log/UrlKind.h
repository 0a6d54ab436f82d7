#pragma once

#include <QUrl>

namespace Vorell {

// What a link names, so that its opener can choose how to open it: a web page is
// opened, a folder shown in the file manager, a file selected in a file manager window.
enum class UrlKind { notAFile, directory, file };

// An existing item is what the file system says; a missing one is a directory when
// its path ends in a slash.
UrlKind urlKind(const QUrl& url);

}  // namespace Vorell
