/*
 * Reads the names and versions that describe this computer from the system bus, libc calls,
 * os-release and the firmware's sysfs attributes. The functions share no state and keep nothing
 * between calls. A source that fails yields none or an empty string, so callers need no error
 * handling. Only the pretty host name can wait on another process, and that wait is bounded.
 */
#include "VorellPlatform/Desktop/HostFacts.h"

#include "VorellCore/Diagnostics/SystemFacts.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>

#include <sys/utsname.h>
#include <unistd.h>

#include <array>

namespace VorellPlatform {

namespace {

// A missing hostnamed must not hold up the diagnostics window.
constexpr int busTimeoutMilliseconds = 400;

// isFile follows links, so an os-release that is a link to a regular file is still read.
std::optional<std::string> smallRegularFile(const QString& path) {
  const QFileInfo info(path);
  // Only regular files (sysfs's attributes are), and only their first few kilobytes.
  if (!info.isFile()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.read(64 * 1024).toStdString();
}

// Sysfs attributes end in a newline, which must go before texts are compared or joined: " Model
// 5\n" gives "Model 5". Text of nothing but whitespace gives an empty string.
std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> prettyHostName() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  call << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
  // Blocks the calling thread until the reply, an error or the timeout; an error reply and a
  // timeout both fail the type check below.
  const QDBusMessage reply = bus.call(call, QDBus::Block, busTimeoutMilliseconds);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  // Properties.Get wraps its result in a D-Bus variant, so the value is unwrapped until something
  // else appears, and only a string is accepted.
  QVariant value = reply.arguments().constFirst();
  while (value.userType() == qMetaTypeId<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  const std::string name = trimmed(value.toString().toStdString());
  // A host with no pretty name set answers with an empty string, which counts as none.
  if (name.empty()) return std::nullopt;
  return name;
}

std::optional<std::string> processHostName() {
  std::array<char, 256> name{};
  // The size passed leaves the zero-filled last byte untouched, so the name is terminated even if
  // the system cuts it at 255 characters.
  if (gethostname(name.data(), name.size() - 1) != 0) return std::nullopt;
  return std::string(name.data());
}

std::string linuxVersionText() {
  auto osRelease = smallRegularFile(QStringLiteral("/etc/os-release"));
  // The second path is tried only when the first cannot be read; an empty first file is still
  // used.
  if (!osRelease) osRelease = smallRegularFile(QStringLiteral("/usr/lib/os-release"));
  utsname system{};
  const std::string kernel = uname(&system) == 0 ? std::string(system.release) : std::string();
  return Vorell::systemVersionText(Vorell::systemNameFromOsRelease(osRelease.value_or(std::string())), kernel);
}

std::string computerModel() {
  const std::string product = trimmed(smallRegularFile(QStringLiteral("/sys/class/dmi/id/product_name")).value_or(""));
  const std::string vendor = trimmed(smallRegularFile(QStringLiteral("/sys/class/dmi/id/sys_vendor")).value_or(""));
  if (product.empty()) return {};
  // A product that already begins with its vendor is not given it twice: "Acme" with "Acme Book 3"
  // stays "Acme Book 3", while "Book 3" becomes "Acme Book 3". The comparison heeds case.
  if (vendor.empty() || product.starts_with(vendor)) return product;
  return vendor + " " + product;
}

}  // namespace VorellPlatform
