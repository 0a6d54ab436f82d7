/*
 * Builds the texts that present the program to a Linux desktop: a desktop entry for the
 * application menu and an AppStream file for software centres. Both draw on the same phrase
 * functions and on desktopLocale, so their summaries and language names agree. Each format has its
 * own escaping, applied once to a value as it is inserted: desktopEntryValue for the entry,
 * xmlEscaped for the XML. The functions only return text; writing it to a file is left to the
 * caller.
 */
#include "VorellCore/Shell/ApplicationEntry.h"

#include "VorellCore/Base/Product.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Shell/AutostartEntry.h"

#include <QString>

namespace Vorell {

namespace {

// The texts go into XML as element content and attribute values alike.
std::string xmlEscaped(const std::string& text) {
  // Qt replaces the angle brackets, the ampersand and the double quote but leaves the apostrophe,
  // so attribute values built here must stand in double quotes.
  return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// One key in English and then in each other interface language.
std::string localisedKey(const std::string& key, std::string (*text)(InterfaceLanguage)) {
  // The key without a locale is what a desktop falls back on when it has no line for the user's
  // language. For Name this gives "Name=..." followed by lines such as "Name[ja]=...".
  std::string lines = key + "=" + desktopEntryValue(text(InterfaceLanguage::english)) + "\n";
  for (InterfaceLanguage language : InterfaceLanguage::allCases()) {
    // English has an empty locale, so without this skip the loop would add a malformed "Name[]="
    // line.
    if (language == InterfaceLanguage::english) continue;
    lines += key + "[" + desktopLocale(language) + "]=" + desktopEntryValue(text(language)) + "\n";
  }
  return lines;
}

// Takes a language it does not use so that it fits the function pointer localisedKey expects; the
// name is the same in each language.
std::string productName(InterfaceLanguage) {
  return Product::name;
}

}  // namespace

std::string desktopLocale(InterfaceLanguage language) {
  // There is no default case, so a compiler can warn when a language is added without a locale
  // here. The return after the switch serves only values outside the enumeration.
  switch (language) {
    case InterfaceLanguage::traditionalChinese:
      return "zh_TW";
    case InterfaceLanguage::simplifiedChinese:
      return "zh_CN";
    case InterfaceLanguage::english:
      return "";
    case InterfaceLanguage::japanese:
      return "ja";
    case InterfaceLanguage::korean:
      return "ko";
    case InterfaceLanguage::german:
      return "de";
    case InterfaceLanguage::french:
      return "fr";
    case InterfaceLanguage::spanish:
      return "es";
  }
  return "";
}

std::string applicationGenericName(InterfaceLanguage language) {
  return phrase("螢幕擷取", "Screen Capture", language);
}

std::string applicationSummary(InterfaceLanguage language) {
  return phrase("擷取、標註與錄製螢幕，並讀出畫面上的文字",
                "Capture, mark up and record the screen, and read text off it", language);
}

std::string applicationKeywords(InterfaceLanguage language) {
  // The closing semicolon is part of the list format, and desktopEntryValue passes semicolons
  // through unchanged. A search word therefore can't contain one: it would be read as two words.
  return phrase("截圖;螢幕截圖;螢幕擷取;螢幕錄影;標註;文字辨識;OCR;",
                "screenshot;screen capture;screen recording;screencast;annotate;mark up;OCR;text recognition;",
                language);
}

std::string applicationEntryText(const std::filesystem::path& program) {
  // The Exec value comes from autostartExecValue already escaped. Passing it through
  // desktopEntryValue again would double its backslashes, and the launcher would read a different
  // path. The other inserted values are plain text and are escaped here or in localisedKey.
  return "[Desktop Entry]\n"
         "Type=Application\n" +
         localisedKey("Name", productName) + localisedKey("GenericName", applicationGenericName) +
         localisedKey("Comment", applicationSummary) + localisedKey("Keywords", applicationKeywords) +
         "Exec=" + autostartExecValue(program) +
         "\n"
         "Icon=" +
         desktopEntryValue(Product::bundleIdentifier()) +
         "\n"
         "Terminal=false\n"
         // The program starts into the tray, with no window to end a launch's busy pointer.
         "StartupNotify=false\n"
         "StartupWMClass=" +
         desktopEntryValue(windowClass()) +
         "\n"
         "Categories=Graphics;\n";
}

std::string applicationMetainfoText(const std::string& version, const std::string& releaseDate,
                                    const std::string& developer) {
  // Serves both as the component's id and, with ".desktop" added, as the launchable. The
  // launchable refers to the desktop entry by file name, so the entry has to be installed under
  // exactly that name for software centres to find it.
  const std::string identifier = xmlEscaped(Product::bundleIdentifier());
  std::string summaries;
  for (InterfaceLanguage language : InterfaceLanguage::allCases()) {
    const std::string locale = desktopLocale(language);
    // An empty locale leaves the attribute out, which marks the English summary as the
    // untranslated one; Japanese gets xml:lang="ja". Unlike in localisedKey, English keeps its
    // place in the order of allCases.
    summaries += "  <summary" + (locale.empty() ? std::string() : " xml:lang=\"" + locale + "\"") + ">" +
                 xmlEscaped(applicationSummary(language)) + "</summary>\n";
  }
  // The description is literal text that goes in unescaped, so an ampersand or angle bracket added
  // to its wording must be written as an XML entity. Version, date and developer are escaped but
  // not checked, so the caller must pass a date in the form AppStream accepts.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<component type=\"desktop-application\">\n"
         "  <id>" +
         identifier +
         "</id>\n"
         "  <metadata_license>CC0-1.0</metadata_license>\n"
         "  <name>" +
         xmlEscaped(Product::name) + "</name>\n" + summaries +
         "  <description>\n"
         "    <p>Vorell takes pictures of the screen: an area, a window, a part of a window or a whole screen, "
         "at once or after a delay. It reads text off the screen, records the screen with its sound, and lets "
         "you mark pictures up and cut videos afterwards.</p>\n"
         "    <p>Captures are plain PNG and MP4 files in one folder; edits are kept beside them, so the "
         "pictures and videos stay as they were taken.</p>\n"
         "  </description>\n"
         "  <launchable type=\"desktop-id\">" +
         identifier +
         ".desktop</launchable>\n"
         "  <provides>\n"
         "    <binary>" +
         xmlEscaped(Product::lowercaseName) +
         "</binary>\n"
         "  </provides>\n"
         "  <url type=\"homepage\">" +
         xmlEscaped(Product::website().toString().toStdString()) +
         "</url>\n"
         "  <developer_name>" +
         xmlEscaped(developer) +
         "</developer_name>\n"
         "  <content_rating type=\"oars-1.1\"/>\n"
         "  <releases>\n"
         "    <release version=\"" +
         xmlEscaped(version) + "\" date=\"" + xmlEscaped(releaseDate) +
         "\"/>\n"
         "  </releases>\n"
         "</component>\n";
}

}  // namespace Vorell
