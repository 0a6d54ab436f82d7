#pragma once

#include "VorellCore/Interface/Appearance.h"

#include <QColor>
#include <QDBusVariant>
#include <QObject>

#include <optional>

namespace VorellPlatform {

// The desktop's look from what it tells: the freedesktop colour-scheme value
// (1 prefers dark, 2 prefers light, 0 or absent no preference, then the palette's
// window lightness decides) and the contrast value (1 asks for more contrast).
Vorell::DesktopAppearance decideDesktopAppearance(const QColor& paletteWindow, std::optional<quint32> colorScheme,
                                                  std::optional<quint32> contrast);

// Asks the settings portal over the session bus (briefly; no answer counts as
// no preference) and the application palette.
Vorell::DesktopAppearance readDesktopAppearance();

// Whether the desktop asks for less motion: its interface's animations switched off, as
// the settings portal tells. False when it cannot be read.
bool readReducesMotion();

// Keeps the process-wide desktop appearance current: reads it now and again
// whenever the portal or the palette says it changed.
class DesktopAppearanceWatcher : public QObject {
  Q_OBJECT
public:
  explicit DesktopAppearanceWatcher(QObject* parent = nullptr);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

signals:
  void appearanceChanged();

private slots:
  void portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
  void refresh();
};

}  // namespace VorellPlatform
