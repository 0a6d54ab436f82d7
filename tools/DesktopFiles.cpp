// Writes what puts the installed program on the desktop: the application menu's entry (at
// install time, when the program's final path is known), and at build time the icon at every
// size the icon theme asks for and the AppStream file.
//   vorell-desktop-files entry PROGRAM FILE
//   vorell-desktop-files art SHARE VERSION DATE DEVELOPER

#include "VorellCore/Base/Product.h"
#include "VorellCore/Icons/BrandImages.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Shell/ApplicationEntry.h"

#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// The sizes the hicolor theme's folders hold for applications.
constexpr int iconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

bool writeText(const std::filesystem::path& file, const std::string& text) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "vorell-desktop-files: cannot write %s\n", file.c_str());
  return static_cast<bool>(out);
}

bool writeArt(const std::filesystem::path& share, const std::string& version, const std::string& date,
              const std::string& developer) {
  const std::string identifier = Vorell::Product::bundleIdentifier();
  for (int size : iconSizes) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path file = share / "icons/hicolor" / folder / "apps" / (identifier + ".png");
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    const auto icon = Vorell::appIconBitmap(0, size, Vorell::iconThemes().front().colors);
    if (!icon || !icon->save(QString::fromStdString(file.string()), "PNG")) {
      std::fprintf(stderr, "vorell-desktop-files: cannot write %s\n", file.c_str());
      return false;
    }
  }
  const auto scalable = Vorell::appIconSvg(0, Vorell::iconThemes().front().colors);
  if (!scalable || !writeText(share / "icons/hicolor/scalable/apps" / (identifier + ".svg"), *scalable)) return false;
  return writeText(share / "metainfo" / (identifier + ".metainfo.xml"),
                   Vorell::applicationMetainfoText(version, date, developer));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "entry" && argc == 4) {
    return writeText(argv[3], Vorell::applicationEntryText(argv[2])) ? 0 : 1;
  }
  if (command == "art" && argc == 6) return writeArt(argv[2], argv[3], argv[4], argv[5]) ? 0 : 1;
  std::fprintf(stderr, "usage: vorell-desktop-files entry PROGRAM FILE | art SHARE VERSION DATE DEVELOPER\n");
  return 2;
}
