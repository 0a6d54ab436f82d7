#include "VorellCore/Marks/AnnotationStorage.h"
#include "VorellCore/Marks/SidecarRoundTrip.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace Vorell::AnnotationStorage;

namespace {

std::string contents(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

// The fixtures are also the fuzzer's seeds, and an input the fuzzer once broke on is kept
// among them, so every one is replayed here with the fuzzer's property.
TEST(SidecarRoundTrip, EveryFixtureDecodesAndWritesBackTheSameDocument) {
  const QDir folder(QStringLiteral(VORELL_TEST_FIXTURES "/sidecars"));
  const QStringList names = folder.entryList(QDir::Files, QDir::Name);
  ASSERT_GE(names.size(), 6);

  for (const QString& name : names) {
    EXPECT_TRUE(roundTripHolds(contents(folder.filePath(name)))) << name.toStdString();
  }
}

TEST(SidecarRoundTrip, FixturesGiveTheirReadings) {
  const QDir folder(QStringLiteral(VORELL_TEST_FIXTURES "/sidecars"));
  const std::map<std::string, std::size_t> expected{
      {"all-shapes.json", 0},    {"later-read-only.json", 1},   {"hiding-unknowns.json", 4},
      {"later-unread.json", 4},  {"truncated.json", 5},         {"beyond-limits.json", 0},
      {"nul-then-more.json", 5}, {"annotations-twice.json", 5}, {"unknown-numbers.json", 0}};

  for (const auto& [name, reading] : expected) {
    const Reading found = readingOf(decodeFile(contents(folder.filePath(QString::fromStdString(name)))));
    EXPECT_EQ(found.index(), reading) << name;
  }
}

}  // namespace
