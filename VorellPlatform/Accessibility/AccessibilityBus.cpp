/*
 * Reads and sets one boolean property through blocking calls on the session bus. Both calls start
 * from the same message, which names the interface and the property, and differ in the method and
 * in the value that a write adds.
 */
#include "VorellPlatform/Accessibility/AccessibilityBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace VorellPlatform::AccessibilityBus {

namespace {

// Asked on the main thread, so a bus that does not answer must not hold it long.
constexpr int replyTimeoutMilliseconds = 1000;

QDBusMessage statusCall(const QString& method) {
  auto message = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                QStringLiteral("org.freedesktop.DBus.Properties"), method);
  message << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
  return message;
}

}  // namespace

std::optional<bool> isEnabled() {
  auto bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  auto reply = bus.call(statusCall(QStringLiteral("Get")), QDBus::Block, replyTimeoutMilliseconds);
  // A timeout or a refusal comes back as an error message, so the type is checked before the
  // arguments are read.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  auto value = reply.arguments().constFirst().value<QDBusVariant>().variant();
  if (value.typeId() != QMetaType::Bool) return std::nullopt;
  return value.toBool();
}

bool enable() {
  auto bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  auto message = statusCall(QStringLiteral("Set"));
  // The value must travel as a D-Bus variant; a bare bool would give the message a different
  // signature from the one Set takes.
  message << QVariant::fromValue(QDBusVariant(true));
  auto reply = bus.call(message, QDBus::Block, replyTimeoutMilliseconds);
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace VorellPlatform::AccessibilityBus
