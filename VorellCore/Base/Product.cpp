/*
 * Turns build settings into strings and URLs, and composes page addresses and the form in which
 * they are displayed. The page URLs are built from the website's URL on first use and kept in
 * static storage, so the references handed out stay valid between calls.
 */
#include "VorellCore/Base/Product.h"

#include "VorellCore/Base/ProductBuildSettings.h"

namespace Vorell::Product {

std::string bundleIdentifier() {
  return VORELL_BUNDLE_IDENTIFIER;
}

const QUrl& website() {
  static const QUrl site(QStringLiteral(VORELL_WEBSITE));
  return site;
}

const QUrl& privacyPage() {
  static const QUrl url = page(website(), QStringLiteral("privacy/"));
  return url;
}

const QUrl& termsPage() {
  static const QUrl url = page(website(), QStringLiteral("terms/"));
  return url;
}

std::string updatePublicKey() {
  return VORELL_UPDATE_PUBLIC_KEY;
}

std::string updateFeed() {
  return VORELL_UPDATE_FEED;
}

std::string ownershipLine() {
  return VORELL_OWNERSHIP_LINE;
}
std::string supportAddress() {
  return VORELL_SUPPORT_ADDRESS;
}
std::vector<std::string> earlierBundleIdentifiers() {
  return {VORELL_EARLIER_BUNDLE_IDENTIFIER};
}
std::vector<std::string> earlierLowercaseNames() {
  return {"orbek"};
}
std::string shortVersion() {
  return VORELL_SHORT_VERSION;
}
std::string buildNumber() {
  return VORELL_BUILD_NUMBER;
}

QUrl page(const QUrl& site, const QString& path) {
  QUrl url = site;
  QString base = url.path();
  // The added slash keeps the site's last folder: "/app" with "privacy/" gives "/app/privacy/",
  // and an empty path gives "/privacy/".
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  QString relative = path;
  while (relative.startsWith(QLatin1Char('/'))) relative.remove(0, 1);
  url.setPath(base + relative);
  return url;
}

std::string displayText(const QUrl& url) {
  // Scheme, query and fragment are left out. A URL without a host yields its path alone, with no
  // port.
  QString text = QString::fromUtf8(url.host(QUrl::FullyEncoded).toUtf8());
  // A port of its own is part of where the link leads.
  if (url.port() != -1 && !text.isEmpty()) text += QLatin1Char(':') + QString::number(url.port());
  text += url.path(QUrl::FullyDecoded);
  while (text.startsWith(QLatin1Char('/'))) text.remove(0, 1);
  while (text.endsWith(QLatin1Char('/'))) text.chop(1);
  return text.toStdString();
}

}  // namespace Vorell::Product
