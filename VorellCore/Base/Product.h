#pragma once

#include <QUrl>

#include <string>
#include <vector>

namespace Vorell {

// The product's facts, so that no other part spells them out.
namespace Product {

inline constexpr const char* name = "Vorell";
inline constexpr const char* lowercaseName = "vorell";
inline constexpr const char* earlierName = "Orbek";
// The library through which new versions are looked for and checked, as named to the user.
inline constexpr const char* updateLibraryName = "OpenSSL";

std::string bundleIdentifier();
const QUrl& website();
const QUrl& privacyPage();
const QUrl& termsPage();
std::string ownershipLine();
std::string supportAddress();
std::vector<std::string> earlierBundleIdentifiers();
std::vector<std::string> earlierLowercaseNames();
// The built-in update-signing public key (base64; empty when the build ships no updates) and
// the feed address; both are build settings.
std::string updatePublicKey();
std::string updateFeed();

// The version as shown: "1.2 (34)", with an en dash for a missing build number;
// empty for a development build without a version.
std::string shortVersion();
std::string buildNumber();

// The website with a page's path appended; a trailing slash keeps it a folder.
QUrl page(const QUrl& site, const QString& path);

// Host (percent-encoded) followed by the decoded path, slashes trimmed at both ends.
std::string displayText(const QUrl& url);

}  // namespace Product
}  // namespace Vorell
