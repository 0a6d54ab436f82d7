#include "VorellCore/Phrases/PlatformWords.h"

#include <array>
#include <cctype>
#include <optional>


namespace Vorell::PlatformWords {
namespace {

// clang-format off
constexpr Rewording english[] = {
    {"move it to the Trash in Finder", "move it to the Trash in the file manager"},
    {"Show in Finder", "Show in File Manager"},
    {"In Finder is", "In the file manager is"},
    {"In Finder are", "In the file manager are"},
    {"in Finder", "in the file manager"},
    {"this Mac (to tell whose Mac it is, and which)", "this computer (to tell whose computer it is, and which)"},
    {"the versions of Vorell and macOS", "the versions of Vorell and Linux"},
    {"the Liquid Glass of macOS 26,", "the glass that the desktop draws,"},
    {"Vorell asks macOS to keep", "Vorell asks the system to keep"},
    {"macOS Permissions", "Linux Permissions"},
    {"macOS asks for permission", "The system asks for permission"},
    {"macOS asks just once", "The system asks just once"},
    {"macOS asks you", "the system asks you"},
    {"on this Mac", "on this computer"},
    {"on your Mac", "on your computer"},
    {"Vorell for Mac", "Vorell for Linux"},
    {"Open System Settings", "Open system settings"},
    {"in System Settings", "in the system settings"},
    {"System Settings", "system settings"},
    {"the Dock", "the task bar"},
    {"Dock", "task bar"},
    {"Finder", "file manager"},
    {"Retina", "HiDPI"},
    {"macOS", "Linux"},
    {"Mac", "computer"},
};

// Chinese texts set Latin words off with spaces, which go with the word they stood around.
constexpr Rewording traditionalChinese[] = {
    {" Finder ", "檔案管理器"}, {" Finder", "檔案管理器"}, {"Finder ", "檔案管理器"}, {"Finder", "檔案管理器"},
    {" Dock ", "工作列"},       {" Dock", "工作列"},       {"Dock ", "工作列"},       {"Dock", "工作列"},
    {"Retina", "HiDPI"},
    {"macOS", "Linux"},
    {" Mac ", "電腦"},          {" Mac", "電腦"},          {"Mac ", "電腦"},          {"Mac", "電腦"},
};

constexpr Rewording simplifiedChinese[] = {
    {"访达", "文件管理器"},     {"程序坞", "任务栏"},
    {" Finder ", "文件管理器"}, {" Finder", "文件管理器"}, {"Finder ", "文件管理器"}, {"Finder", "文件管理器"},
    {" Dock ", "任务栏"},       {" Dock", "任务栏"},       {"Dock ", "任务栏"},       {"Dock", "任务栏"},
    {"Retina", "HiDPI"},
    {"macOS", "Linux"},
    {" Mac ", "电脑"},          {" Mac", "电脑"},          {"Mac ", "电脑"},          {"Mac", "电脑"},
};

constexpr Rewording japanese[] = {
    {"このMacの名前（誰のどのMacかを知るため）", "このコンピュータの名前（誰のどのコンピュータかを知るため）"},
    {"macOS 26のLiquid Glassで、", "デスクトップが描くガラスで、"},
    {"macOSに依頼", "システムに依頼"},
    {"macOSの権限", "システムの権限"},
    {"macOSが", "システムが"},
    {"Vorell for Mac", "Vorell for Linux"},
    {"このMac", "このコンピュータ"},
    {"あなたのMac", "あなたのコンピュータ"},
    {"Finder", "ファイルマネージャ"},
    {"Dock", "タスクバー"},
    {"Retina", "HiDPI"},
    {"macOS", "Linux"},
    {"Mac", "コンピュータ"},
};

constexpr Rewording korean[] = {
    {"이 Mac의 이름(누구의 어느 Mac인지", "이 컴퓨터의 이름(누구의 어느 컴퓨터인지"},
    {"macOS 26의 Liquid Glass로,", "데스크탑이 그리는 유리로,"},
    {"macOS에 요청", "시스템에 요청"},
    {"macOS 권한", "시스템 권한"},
    {"macOS가", "시스템이"},
    {"macOS는", "시스템은"},
    {"Mac용 Vorell", "Linux용 Vorell"},
    {"이 Mac", "이 컴퓨터"},
    {"사용자의 Mac", "사용자의 컴퓨터"},
    {"Finder", "파일 관리자"},
    {"Dock", "작업 표시줄"},
    {"Retina", "HiDPI"},
    {"macOS", "Linux"},
    {"Mac", "컴퓨터"},
};

constexpr Rewording german[] = {
    {"dieses Macs (um zu erkennen, wessen Mac es ist", "dieses Computers (um zu erkennen, wessen Computer es ist"},
    {"das Liquid Glass von macOS 26,", "das Glas, das der Schreibtisch zeichnet,"},
    {"Vorell bittet macOS,", "Vorell bittet das System,"},
    {"bittet macOS Sie", "bittet das System Sie"},
    {"macOS-Berechtigungen", "Systemberechtigungen"},
    {"macOS fragt", "Das System fragt"},
    {"Vorell für Mac", "Vorell für Linux"},
    {"auf diesem Mac", "auf diesem Computer"},
    {"auf Ihrem Mac", "auf Ihrem Computer"},
    {"Im Finder", "Im Dateimanager"},
    {"im Finder", "im Dateimanager"},
    {"Finder", "Dateimanager"},
    {"das Dock", "die Taskleiste"},
    {"im Dock", "in der Taskleiste"},
    {"Dock", "Taskleiste"},
    {"Retina", "HiDPI"},
    {"macOS", "Linux"},
    {"Macs", "Computers"},
    {"Mac", "Computer"},
};

constexpr Rewording french[] = {
    {"de ce Mac (pour savoir à qui est ce Mac,", "de cet ordinateur (pour savoir à qui est cet ordinateur,"},
    {"le Liquid Glass de macOS 26,", "le verre que dessine le bureau,"},
    {"Vorell demande à macOS", "Vorell demande au système"},
    {"Autorisations de macOS", "Autorisations du système"},
    {"macOS demande", "Le système demande"},
    {"macOS ne le demande", "Le système ne le demande"},
    {"macOS vous demande", "le système vous demande"},
    {"Vorell pour Mac", "Vorell pour Linux"},
    {"sur ce Mac", "sur cet ordinateur"},
    {"sur votre Mac", "sur votre ordinateur"},
    {"ce Mac", "cet ordinateur"},
    {"Ouvrir Réglages Système", "Ouvrir les paramètres du système"},
    {"dans Réglages Système", "dans les paramètres du système"},
    {"Réglages Système", "les paramètres du système"},
    {"Dans le Finder", "Dans le gestionnaire de fichiers"},
    {"dans le Finder", "dans le gestionnaire de fichiers"},
    {"le Finder", "le gestionnaire de fichiers"},
    {"Finder", "gestionnaire de fichiers"},
    {"le Dock", "la barre des tâches"},
    {"Dock", "barre des tâches"},
    {"Retina", "HiDPI"},
    {"macOS", "Linux"},
    {"Mac", "ordinateur"},
};

constexpr Rewording spanish[] = {
    {"de este Mac (para saber de quién es el Mac", "de este ordenador (para saber de quién es el ordenador"},
    {"el Liquid Glass de macOS 26,", "el cristal que dibuja el escritorio,"},
    {"Vorell pide a macOS", "Vorell pide al sistema"},
    {"Permisos de macOS", "Permisos del sistema"},
    {"macOS pide", "El sistema pide"},
    {"macOS lo pregunta", "El sistema lo pregunta"},
    {"macOS te pedirá", "el sistema te pedirá"},
    {"Vorell para Mac", "Vorell para Linux"},
    {"en este Mac", "en este ordenador"},
    {"en tu Mac", "en tu ordenador"},
    {"Abrir Ajustes del Sistema", "Abrir la configuración del sistema"},
    {"en Ajustes del Sistema", "en la configuración del sistema"},
    {"Ajustes del Sistema", "la configuración del sistema"},
    {"En el Finder", "En el gestor de archivos"},
    {"en el Finder", "en el gestor de archivos"},
    {"el Finder", "el gestor de archivos"},
    {"Finder", "gestor de archivos"},
    {"el Dock", "la barra de tareas"},
    {"Dock", "barra de tareas"},
    {"Retina", "HiDPI"},
    {"macOS", "Linux"},
    {"Mac", "ordenador"},
};
// clang-format on

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Words are matched whole, so that "Mac" inside another word is left alone.
void reword(std::string& text, const Rewording& rewording) {
  const auto& [from, to] = rewording;
  for (auto at = text.find(from); at != std::string::npos;) {
    const bool startsWord = at == 0 || !isAsciiLetter(from.front()) || !isAsciiLetter(text[at - 1]);
    const auto end = at + from.size();
    const bool endsWord = end == text.size() || !isAsciiLetter(from.back()) || !isAsciiLetter(text[end]);
    if (startsWord && endsWord) {
      text.replace(at, from.size(), to);
      at = text.find(from, at + to.size());
    } else {
      at = text.find(from, at + 1);
    }
  }
}

struct ModifierKey {
  std::string_view symbol;
  std::string_view name;
};

// Listed in the order their names are joined.
constexpr std::array<ModifierKey, 4> modifierKeys{{
    {"\u2318", "Ctrl"},
    {"\u2325", "Alt"},
    {"\u21E7", "Shift"},
    {"\u2303", "Super"},
}};

std::optional<size_t> modifierAt(std::string_view text, size_t at) {
  for (size_t index = 0; index < modifierKeys.size(); ++index) {
    if (text.substr(at).starts_with(modifierKeys[index].symbol)) return index;
  }
  return std::nullopt;
}

// A run of symbols that ends right before a key joins that key with "+"; one followed by a
// space, punctuation or a word stands alone, as in "hold Shift to scroll".
bool joinsFollowingKey(std::string_view rest) {
  if (rest.empty()) return false;
  const auto first = static_cast<unsigned char>(rest.front());
  if (first < 0x80) {
    constexpr std::string_view keySymbols = "+-=[]\\/`";
    return std::isalnum(first) != 0 || keySymbols.find(rest.front()) != std::string_view::npos;
  }
  // Arrows, technical key symbols and the minus sign are keys; letters of other scripts are not.
  // All of them are three bytes long in UTF-8.
  if ((first & 0xF0) != 0xE0 || rest.size() < 3) return false;
  const auto codePoint = ((first & 0x0Fu) << 12) | ((static_cast<unsigned char>(rest[1]) & 0x3Fu) << 6) |
                         (static_cast<unsigned char>(rest[2]) & 0x3Fu);
  return codePoint == 0x2212 || (codePoint >= 0x2190 && codePoint <= 0x23FF);
}

}  // namespace

std::string keyNames(std::string_view text) {
  std::string result;
  size_t at = 0;
  while (at < text.size()) {
    if (!modifierAt(text, at)) {
      result += text[at++];
      continue;
    }
    std::array<bool, 4> held{};
    while (at < text.size()) {
      const auto index = modifierAt(text, at);
      if (!index) break;
      held[*index] = true;
      at += modifierKeys[*index].symbol.size();
    }
    std::string names;
    for (size_t index = 0; index < modifierKeys.size(); ++index) {
      if (!held[index]) continue;
      if (!names.empty()) names += '+';
      names += modifierKeys[index].name;
    }
    result += names;
    if (joinsFollowingKey(text.substr(at))) result += '+';
  }
  return result;
}

std::span<const Rewording> rewordings(InterfaceLanguage language) {
  switch (language) {
    case InterfaceLanguage::traditionalChinese: return traditionalChinese;
    case InterfaceLanguage::simplifiedChinese: return simplifiedChinese;
    case InterfaceLanguage::english: return english;
    case InterfaceLanguage::japanese: return japanese;
    case InterfaceLanguage::korean: return korean;
    case InterfaceLanguage::german: return german;
    case InterfaceLanguage::french: return french;
    case InterfaceLanguage::spanish: return spanish;
  }
  return {};
}

std::string apply(std::string_view text, InterfaceLanguage language) {
  std::string result(text);
  for (const auto& rewording : rewordings(language)) reword(result, rewording);
  return keyNames(result);
}

}  // namespace Vorell::PlatformWords
