#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace VorellTest {

// Where pictures for review by eye go: VORELL_REVIEW_DIR, else the named folder beside the
// test program in the build folder; never the working folder or the sources.
inline QDir reviewFolder(const QString& name) {
  QString path = qEnvironmentVariable("VORELL_REVIEW_DIR");
  if (path.isEmpty()) path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
  QDir().mkpath(path);
  return QDir(path);
}

}  // namespace VorellTest
