#pragma once

#include "tests/Support/Eventually.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QProcess>
#include <QString>

namespace VorellTest {

inline bool onX() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

// What another program reads from the clipboard under a type, through the X server.
inline QByteArray readElsewhere(const QString& type) {
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                        type, QStringLiteral("-o")});
  // Our own process answers the request, so its events must run while xclip waits.
  eventually([&] { return xclip.state() == QProcess::NotRunning; }, 5000);
  return xclip.readAllStandardOutput();
}

}  // namespace VorellTest
