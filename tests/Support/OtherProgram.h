#pragma once

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace VorellTest {

// Another program replaces a file the way editors do: a new file moved over the old.
inline void rewriteInAnotherProcess(const std::filesystem::path& file, const std::string& bytes) {
  QProcess writer;
  writer.start(QStringLiteral("/bin/sh"),
               {QStringLiteral("-c"), QStringLiteral("cat > \"$1.new\" && mv \"$1.new\" \"$1\""), QStringLiteral("sh"),
                QString::fromStdString(file.string())});
  ASSERT_TRUE(writer.waitForStarted());
  writer.write(bytes.data(), static_cast<qint64>(bytes.size()));
  writer.closeWriteChannel();
  ASSERT_TRUE(writer.waitForFinished());
  ASSERT_EQ(writer.exitCode(), 0);
}

}  // namespace VorellTest
