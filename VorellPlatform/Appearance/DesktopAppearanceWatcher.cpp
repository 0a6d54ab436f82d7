/*
 * Turns the desktop's settings and the palette into one appearance value for the whole process.
 * The portal is asked with short blocking calls, a pure function decides from the answers, and the
 * watcher stores the result and signals a change. Portal signals and palette events both lead to
 * the same refresh, which reads everything again instead of trusting what the event carried. The
 * reduced-motion setting is read separately, on demand, and is not watched.
 */
#include "VorellPlatform/Appearance/DesktopAppearanceWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace VorellPlatform {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
// A missing portal must not hold up start-up.
constexpr int portalTimeoutMilliseconds = 400;

// Older portals wrap the value in a second variant.
std::optional<quint32> unsignedValue(QVariant value) {
  while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
    value = value.value<QDBusVariant>().variant();
  }
  // A value that is no number, such as the text "dark", yields none here; without the flag it
  // would pass as 0.
  bool converted = false;
  const uint number = value.toUInt(&converted);
  if (!converted) return std::nullopt;
  return number;
}

std::optional<QVariant> readPortalSetting(const QString& nameSpace, const QString& key) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Read"));
  call << nameSpace << key;
  const QDBusMessage reply = bus.call(call, QDBus::Block, portalTimeoutMilliseconds);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  // The value is returned still wrapped in its variants, so each caller unwraps it before checking
  // the type.
  return reply.arguments().constFirst();
}

std::optional<quint32> readPortalValue(const QString& key) {
  const auto value = readPortalSetting(appearanceNamespace, key);
  if (!value) return std::nullopt;
  return unsignedValue(*value);
}

QColor paletteWindowColor() {
  // A process may run with a plain QCoreApplication, which has no palette. White then makes the
  // fallback decide for light.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return QColor(Qt::white);
  return QGuiApplication::palette().color(QPalette::Window);
}

}  // namespace

Vorell::DesktopAppearance decideDesktopAppearance(const QColor& paletteWindow, std::optional<quint32> colorScheme,
                                                  std::optional<quint32> contrast) {
  Vorell::DesktopAppearance appearance;
  // An empty optional equals neither number, so a missing value takes the last branch just as 0
  // does. There a window lightness of 40 out of 255 means dark, 240 means light, and an invalid
  // colour counts as light.
  if (colorScheme == 1U) {
    appearance.dark = true;
  } else if (colorScheme == 2U) {
    appearance.dark = false;
  } else {
    appearance.dark = paletteWindow.isValid() && paletteWindow.lightness() < 128;
  }
  appearance.increasedContrast = contrast == 1U;
  return appearance;
}

bool readReducesMotion() {
  auto value = readPortalSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"));
  if (!value) return false;
  QVariant inner = *value;
  while (inner.userType() == qMetaTypeId<QDBusVariant>()) inner = inner.value<QDBusVariant>().variant();
  // Only a real boolean counts, because toBool would also convert numbers and text. The answer is
  // then inverted: animations off means less motion.
  if (inner.typeId() != QMetaType::Bool) return false;
  return !inner.toBool();
}

Vorell::DesktopAppearance readDesktopAppearance() {
  // Makes two portal requests, each with its own timeout, so a portal that never answers can hold
  // the caller for about 800 milliseconds.
  return decideDesktopAppearance(paletteWindowColor(), readPortalValue(QStringLiteral("color-scheme")),
                                 readPortalValue(QStringLiteral("contrast")));
}

DesktopAppearanceWatcher::DesktopAppearanceWatcher(QObject* parent) : QObject(parent) {
  // Nobody can be connected to the signal during construction, so the first reading is stored
  // without any listener hearing of it.
  refresh();
  QDBusConnection::sessionBus().connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"),
                                        this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
  // A filter on the application object sees the events of every object in its thread, which is why
  // the filter also compares the watched object.
  if (auto* application = QCoreApplication::instance()) application->installEventFilter(this);
}

bool DesktopAppearanceWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) refresh();
  return QObject::eventFilter(watched, event);
}

void DesktopAppearanceWatcher::portalSettingChanged(const QString& nameSpace, const QString&, const QDBusVariant&) {
  // The changed key and value are ignored, since the scheme, the contrast and the palette are
  // decided together.
  if (nameSpace == appearanceNamespace) refresh();
}

void DesktopAppearanceWatcher::refresh() {
  // Comparing the stored values before and after means that several notices of one change emit a
  // single signal.
  const auto before = Vorell::desktopAppearance();
  Vorell::setDesktopAppearance(readDesktopAppearance());
  if (Vorell::desktopAppearance() != before) emit appearanceChanged();
}

}  // namespace VorellPlatform
