#include "VorellApp/Settings/OpenAtLogin.h"

#include "VorellCore/Base/Product.h"
#include "VorellCore/Files/StagedFile.h"
#include "VorellCore/Shell/AutostartEntry.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <cstring>
#include <string_view>
#include <system_error>

namespace Vorell {

std::optional<std::string> setOpensAtLogin(bool opens, const TransactionCalls& calls) {
  const std::filesystem::path entry = autostartEntryPath(Product::bundleIdentifier());
  std::error_code error;
  if (!opens) {
    std::filesystem::remove(entry, error);
    if (error) return error.message();
    return std::nullopt;
  }
  std::filesystem::create_directories(entry.parent_path(), error);
  if (error) return error.message();
  const std::filesystem::path program = QCoreApplication::applicationFilePath().toStdString();
  // An entry kept elsewhere through a link (a dotfiles folder) stays there: the file it names is
  // replaced.
  if (const int failed = StagedFile::replace(entry, autostartEntryText(Product::name, program), calls)) {
    return std::string(std::strerror(failed));
  }
  return std::nullopt;
}

bool opensAtLogin() {
  const std::filesystem::path entry = autostartEntryPath(Product::bundleIdentifier());
  std::error_code error;
  if (!std::filesystem::is_regular_file(entry, error)) return false;
  // An entry the desktop's own settings switched off stays in place but starts nothing.
  QFile file(QString::fromStdString(entry.string()));
  if (!file.open(QIODevice::ReadOnly)) return true;
  constexpr qint64 readAtMost = 64 * 1024;
  const QByteArray text = file.read(readAtMost);
  return autostartEntryStarts(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

}  // namespace Vorell
