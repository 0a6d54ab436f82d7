#include "VorellPlatform/Process/LateLibraries.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

using VorellPlatform::LateLibraries;

namespace {

LateLibraries& zlib() {
  static LateLibraries library({"libz.so.1"}, "checks need zlib");
  return library;
}

void* zlibFunction(const char* name) {
  return zlib().function(name);
}

// A late function binds to the library's own at its first call, and calls it with its
// arguments and result.
TEST(LateLibrariesTest, AFunctionIsTheLibrarysOwnOnceCalled) {
  const VorellPlatform::LateFunction<&zlibFunction, decltype(::zlibVersion)> version{"zlibVersion"};
  const VorellPlatform::LateFunction<&zlibFunction, decltype(::crc32)> checksum{"crc32"};
  const unsigned char text[] = "123456789";

  EXPECT_EQ(std::string(version()), ZLIB_VERSION);
  EXPECT_EQ(checksum(0, text, 9), 0xCBF43926u);
  EXPECT_FALSE(zlib().load());
  EXPECT_TRUE(zlib().isLoaded());
}

// A library that is not there is named in the answer, with what needs it, and is not loaded.
TEST(LateLibrariesTest, AMissingLibraryIsNamedWithWhatNeedsIt) {
  LateLibraries missing({"libz.so.1", "libvorell-missing.so.7"}, "this check needs a library that is missing");

  const auto& why = missing.load();

  ASSERT_TRUE(why);
  EXPECT_NE(why->find("libvorell-missing.so.7 cannot be loaded"), std::string::npos) << *why;
  EXPECT_NE(why->find("this check needs a library that is missing"), std::string::npos) << *why;
  EXPECT_EQ(missing.load(), why);
  EXPECT_FALSE(LateLibraries({"libvorell-missing.so.7"}, "").isLoaded());
}

}  // namespace
