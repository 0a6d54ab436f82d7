/*
 * Tells other links, folders and files apart by scheme, file system and, last, the path.
 */
#include "VorellCore/Log/UrlKind.h"

#include <QFileInfo>

namespace Vorell {

UrlKind urlKind(const QUrl& url) {
  if (!url.isLocalFile()) return UrlKind::notAFile;
  QFileInfo item(url.toLocalFile());
  // A symbolic link counts as its target; a broken one falls through to the slash test.
  if (item.exists()) return item.isDir() ? UrlKind::directory : UrlKind::file;
  return url.path().endsWith(QLatin1Char('/')) ? UrlKind::directory : UrlKind::file;
}

}  // namespace Vorell
