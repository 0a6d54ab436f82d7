#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

namespace VorellTest {

inline QString xdotoolAnswer(const QStringList& arguments) {
  QProcess tool;
  tool.start(QStringLiteral("xdotool"), arguments);
  tool.waitForFinished(5000);
  return QString::fromUtf8(tool.readAllStandardOutput());
}

// The client areas of the visible windows with exactly that title, as the window manager placed
// them. Names are compared here: xdotool's own name search misses windows whose old-style name
// is empty, as the bar's is.
inline std::vector<QRect> windowsNamed(const QString& title) {
  const QStringList ids = xdotoolAnswer({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), QStringLiteral(".*")})
                              .split(u'\n', Qt::SkipEmptyParts);
  std::vector<QRect> found;
  for (const QString& id : ids) {
    if (xdotoolAnswer({QStringLiteral("getwindowname"), id}).trimmed() != title) continue;
    // xwininfo tells the absolute place of the client area, also under a reparenting window manager.
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    info.waitForFinished(5000);
    QRect rect;
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
      const auto parts = line.trimmed().split(QStringLiteral(": "));
      if (parts.size() != 2) continue;
      const int value = parts[1].trimmed().toInt();
      if (parts[0] == QLatin1String("Absolute upper-left X")) rect.moveLeft(value);
      if (parts[0] == QLatin1String("Absolute upper-left Y")) rect.moveTop(value);
      if (parts[0] == QLatin1String("Width")) rect.setWidth(value);
      if (parts[0] == QLatin1String("Height")) rect.setHeight(value);
    }
    if (rect.width() > 1) found.push_back(rect);
  }
  return found;
}

// The launcher bar among the program's windows titled "Vorell" (the tray icon's is one too).
inline bool isLauncherBar(const QRect& window) {
  return window.width() > 300 && window.height() < 120;
}

}  // namespace VorellTest
