#include "VorellApp/Settings/OpenAtLogin.h"

#include "VorellCore/Base/Product.h"
#include "VorellCore/Shell/AutostartEntry.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <system_error>

namespace Vorell {

std::optional<std::string> setOpensAtLogin(bool opens) {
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
  QSaveFile file(QString::fromStdString(entry.string()));
  if (!file.open(QIODevice::WriteOnly)) return file.errorString().toStdString();
  const std::string text = autostartEntryText(Product::name, program);
  file.write(text.data(), static_cast<qint64>(text.size()));
  if (!file.commit()) return file.errorString().toStdString();
  return std::nullopt;
}

bool opensAtLogin() {
  std::error_code error;
  return std::filesystem::is_regular_file(autostartEntryPath(Product::bundleIdentifier()), error);
}

}  // namespace Vorell
