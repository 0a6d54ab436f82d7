/*
 * Pins small fixed facts and strict lookups: language codes and the language lists built from
 * them, the text and addresses of web pages, option matching on the command line, and wheel zoom
 * values. The tests share no state and can run in any order. One test depends on the build:
 * VORELL_DEVELOPER_BUILD decides whether the launch arguments are expected to be there or to read
 * as empty.
 */
#include "VorellCore/Interface/ZoomScale.h"
#include "VorellCore/Settings/DeveloperOptions.h"
#include "VorellCore/Phrases/InterfaceLanguage.h"
#include "VorellCore/Base/Product.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

TEST(InterfaceLanguageTest, FindsALanguageOnlyByItsExactCode) {
  EXPECT_EQ(InterfaceLanguage::fromCode("zh-Hant"), InterfaceLanguage::traditionalChinese);
  EXPECT_EQ(InterfaceLanguage::fromCode("es"), InterfaceLanguage::spanish);
  // Matching folds no case, trims no space and falls back on no shorter or longer tag: "zh" alone
  // and "en-US" both find nothing.
  for (const char* code : {"zh-hant", "zh", "", "en-US", " en", "EN"}) {
    EXPECT_EQ(InterfaceLanguage::fromCode(code), std::nullopt) << code;
  }
}

TEST(InterfaceLanguageTest, EveryCaseRoundTripsAndKeepsMenuOrder) {
  std::vector<std::string> codes;
  for (auto language : InterfaceLanguage::allCases()) {
    codes.push_back(language.code());
    EXPECT_EQ(InterfaceLanguage::fromCode(language.code()), language);
  }
  // Comparing the whole list holds the order and the number of languages, so adding or moving one
  // fails here until this list follows.
  EXPECT_EQ(codes, (std::vector<std::string>{"zh-Hant", "zh-Hans", "en", "ja", "ko", "de", "fr", "es"}));
  EXPECT_EQ(InterfaceLanguage(InterfaceLanguage::english).recognitionLanguages(),
            (std::vector<std::string>{"zh-Hant", "en-US"}));
  EXPECT_EQ(InterfaceLanguage(InterfaceLanguage::japanese).preferredLanguages(),
            (std::vector<std::string>{"ja-JP", "en-US"}));
  EXPECT_EQ(InterfaceLanguage(InterfaceLanguage::french).preferredLanguages().back(), "zh-Hant-TW");
}

TEST(ProductTest, DisplayTextIsHostWithItsPortAndDecodedPathWithoutOuterSlashes) {
  EXPECT_EQ(Product::displayText(QUrl("https://example.org/")), "example.org");
  EXPECT_EQ(Product::displayText(QUrl("https://example.org/help/")), "example.org/help");
  EXPECT_EQ(Product::displayText(QUrl("https://example.org/a%20b/")), "example.org/a b");
  // The host comes out in its ASCII form while the path is percent-decoded.
  EXPECT_EQ(Product::displayText(QUrl("https://bücher.example/x")), "xn--bcher-kva.example/x");
  EXPECT_EQ(Product::displayText(QUrl("file:///tmp/x/")), "tmp/x");
  EXPECT_EQ(Product::displayText(QUrl("https://example.org:8443/releases/")), "example.org:8443/releases");
  // 443 is the usual port for https, yet a port written in the address is still shown.
  EXPECT_EQ(Product::displayText(QUrl("https://example.org:443/releases/")), "example.org:443/releases");
}

TEST(ProductTest, PagesAreFoldersUnderTheWebsite) {
  auto privacy = Product::page(QUrl("https://example.org"), "privacy/");

  EXPECT_EQ(privacy.toString(), "https://example.org/privacy/");
  EXPECT_TRUE(Product::privacyPage().toString().endsWith("/privacy/"));
  EXPECT_TRUE(Product::termsPage().toString().endsWith("/terms/"));
  EXPECT_EQ(Product::earlierLowercaseNames(), (std::vector<std::string>{"orbek"}));
}

TEST(DeveloperOptionsTest, MatchesOnlyTheExactOptionAfterTheProgram) {
  // The first entry stands where the program's name would, so it is never matched; the last fails
  // because of its "=1".
  std::vector<std::string> arguments{"--rehearse-first-run", "--check", "--rehearse-first-run=1"};

  EXPECT_FALSE(hasDeveloperOption("--rehearse-first-run", arguments));
  EXPECT_TRUE(hasDeveloperOption("--check", arguments));
  EXPECT_FALSE(hasDeveloperOption("--Check", arguments));
  EXPECT_FALSE(hasDeveloperOption("--check", {}));
}

#ifndef VORELL_DEVELOPER_BUILD
TEST(DeveloperOptionsTest, ShippingBuildsReadNoArguments) {
  EXPECT_TRUE(commandLineArguments().empty());
}
#else
TEST(DeveloperOptionsTest, DeveloperBuildsReadTheLaunchArguments) {
  EXPECT_FALSE(commandLineArguments().empty());
}
#endif

TEST(WheelZoomTest, RawValuesRoundTrip) {
  for (auto zoom : allWheelZooms) EXPECT_EQ(wheelZoomFromRaw(rawValue(zoom)), zoom);
  EXPECT_EQ(wheelZoomFromRaw("Option"), std::nullopt);
  EXPECT_EQ(ZoomScale::wheelSteps, (std::array<int, 4>{5, 10, 15, 25}));
}

}  // namespace
