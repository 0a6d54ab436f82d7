#include "Phrases/PlatformWords.h"

#include <array>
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
    {"macOS", "Linux"},
    {"Mac", "computer"},
};

// Chinese texts set Latin words off with spaces, which go with the word they stood around.
constexpr Rewording traditionalChinese[] = {
    {" Finder ", "檔案管理器"}, {" Finder", "檔案管理器"}, {"Finder ", "檔案管理器"}, {"Finder", "檔案管理器"},
    {" Dock ", "工作列"},       {" Dock", "工作列"},       {"Dock ", "工作列"},       {"Dock", "工作列"},
    {"macOS", "Linux"},
    {" Mac ", "電腦"},          {" Mac", "電腦"},          {"Mac ", "電腦"},          {"Mac", "電腦"},
};

constexpr Rewording simplifiedChinese[] = {
    {"访达", "文件管理器"},     {"程序坞", "任务栏"},
    {" Finder ", "文件管理器"}, {" Finder", "文件管理器"}, {"Finder ", "文件管理器"}, {"Finder", "文件管理器"},
    {" Dock ", "任务栏"},       {" Dock", "任务栏"},       {"Dock ", "任务栏"},       {"Dock", "任务栏"},
    {"macOS", "Linux"},
    {" Mac ", "电脑"},          {" Mac", "电脑"},          {"Mac ", "电脑"},          {"Mac", "电脑"},
};

constexpr Rewording japanese[] = {
    {"Finder", "ファイルマネージャ"},
    {"Dock", "タスクバー"},
    {"macOS", "Linux"},
    {"Mac", "コンピュータ"},
};

constexpr Rewording korean[] = {
    {"Finder", "파일 관리자"},
    {"Dock", "작업 표시줄"},
    {"macOS", "Linux"},
    {"Mac", "컴퓨터"},
};

constexpr Rewording german[] = {
    {"im Finder", "im Dateimanager"},
    {"Finder", "Dateimanager"},
    {"das Dock", "die Taskleiste"},
    {"im Dock", "in der Taskleiste"},
    {"Dock", "Taskleiste"},
    {"macOS", "Linux"},
    {"Mac", "Computer"},
};

constexpr Rewording french[] = {
    {"dans le Finder", "dans le gestionnaire de fichiers"},
    {"le Finder", "le gestionnaire de fichiers"},
    {"Finder", "gestionnaire de fichiers"},
    {"le Dock", "la barre des tâches"},
    {"Dock", "barre des tâches"},
    {"Réglages Système", "paramètres du système"},
    {"macOS", "Linux"},
    {"Mac", "ordinateur"},
};

constexpr Rewording spanish[] = {
    {"en el Finder", "en el gestor de archivos"},
    {"el Finder", "el gestor de archivos"},
    {"Finder", "gestor de archivos"},
    {"el Dock", "la barra de tareas"},
    {"Dock", "barra de tareas"},
    {"Configuración del Sistema", "configuración del sistema"},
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

// A run of symbols that ends right before a key joins that key with "+"; one that ends at a
// space or punctuation stands alone, as in "hold Shift to scroll".
bool joinsFollowingKey(std::string_view rest) {
  if (rest.empty()) return false;
  constexpr std::string_view standsAlone = " \t\n,.;:!?)]}\"'";
  if (standsAlone.find(rest.front()) != std::string_view::npos) return false;
  for (std::string_view closing : {"\u3001", "\u3002", "\uFF0C", "\uFF09", "\u300D", "\u201D", "\u00BB", "\u3000"}) {
    if (rest.starts_with(closing)) return false;
  }
  return true;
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
