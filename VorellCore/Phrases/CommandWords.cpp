#include "VorellCore/Phrases/CommandWords.h"

#include <array>

namespace Vorell {
namespace {

// clang-format off
struct CommandRow {
  std::string_view english;
  // In the order of InterfaceLanguage: Traditional and Simplified Chinese, English, Japanese,
  // Korean, German, French, Spanish.
  std::array<std::string_view, 8> words;
  // When set, the row words only the command of this Traditional Chinese text: the video
  // editor's Cut takes a stretch out, which is not the clipboard's Cut, and the settings' Help
  // tab is a troubleshooting page in Chinese, not the Help menu.
  std::string_view onlyTraditional = {};
};

// Where GNOME and KDE word a command differently, the row holds the word both know: German Redo
// (KDE "Wiederherstellen"), French Redo (KDE "Refaire"), French Settings (KDE "Configuration"),
// Simplified Chinese View (KDE "视图") and Undo (GNOME "撤消"), Traditional Chinese Help (GNOME
// "求助") and Quit (KDE "離開").
constexpr CommandRow commandRows[] = {
    {"File",                 {"檔案", "文件", "File", "ファイル", "파일", "Datei", "Fichier", "Archivo"}},
    {"Edit",                 {"編輯", "编辑", "Edit", "編集", "편집", "Bearbeiten", "Édition", "Editar"}},
    {"View",                 {"檢視", "查看", "View", "表示", "보기", "Ansicht", "Affichage", "Ver"}},
    {"Window",               {"視窗", "窗口", "Window", "ウィンドウ", "창", "Fenster", "Fenêtre", "Ventana"}},
    {"Help",                 {"說明", "帮助", "Help", "ヘルプ", "도움말", "Hilfe", "Aide", "Ayuda"}, "說明"},
    {"Undo",                 {"復原", "撤销", "Undo", "元に戻す", "실행 취소", "Rückgängig", "Annuler", "Deshacer"}},
    {"Redo",                 {"重做", "重做", "Redo", "やり直す", "다시 실행", "Wiederholen", "Rétablir", "Rehacer"}},
    {"Undo (Ctrl+Z)",        {"復原（Ctrl+Z）", "撤销（Ctrl+Z）", "Undo (Ctrl+Z)", "元に戻す（Ctrl+Z）", "실행 취소(Ctrl+Z)", "Rückgängig (Ctrl+Z)", "Annuler (Ctrl+Z)", "Deshacer (Ctrl+Z)"}},
    {"Redo (Ctrl+Shift+Z)",  {"重做（Ctrl+Shift+Z）", "重做（Ctrl+Shift+Z）", "Redo (Ctrl+Shift+Z)", "やり直す（Ctrl+Shift+Z）", "다시 실행(Ctrl+Shift+Z)", "Wiederholen (Ctrl+Shift+Z)", "Rétablir (Ctrl+Shift+Z)", "Rehacer (Ctrl+Shift+Z)"}},
    {"Cut",                  {"剪下", "剪切", "Cut", "切り取り", "잘라내기", "Ausschneiden", "Couper", "Cortar"}, "剪下"},
    {"Copy",                 {"複製", "复制", "Copy", "コピー", "복사", "Kopieren", "Copier", "Copiar"}},
    {"Paste",                {"貼上", "粘贴", "Paste", "貼り付け", "붙여넣기", "Einfügen", "Coller", "Pegar"}},
    {"Delete",               {"刪除", "删除", "Delete", "削除", "삭제", "Löschen", "Supprimer", "Eliminar"}},
    {"Select All",           {"全選", "全选", "Select All", "すべて選択", "모두 선택", "Alles auswählen", "Tout sélectionner", "Seleccionar todo"}},
    {"Minimize",             {"最小化", "最小化", "Minimize", "最小化", "최소화", "Minimieren", "Réduire", "Minimizar"}},
    {"Maximize",             {"最大化", "最大化", "Maximize", "最大化", "최대화", "Maximieren", "Maximiser", "Maximizar"}},
    {"Close",                {"關閉", "关闭", "Close", "閉じる", "닫기", "Schließen", "Fermer", "Cerrar"}},
    {"Close Window",         {"關閉視窗", "关闭窗口", "Close Window", "ウィンドウを閉じる", "창 닫기", "Fenster schließen", "Fermer la fenêtre", "Cerrar ventana"}},
    {"Quit",                 {"結束", "退出", "Quit", "終了", "끝내기", "Beenden", "Quitter", "Salir"}},
    {"Quit Vorell",          {"結束 Vorell", "退出 Vorell", "Quit Vorell", "Vorellを終了", "Vorell 끝내기", "Vorell beenden", "Quitter Vorell", "Salir de Vorell"}},
    {"Settings",             {"設定", "设置", "Settings", "設定", "설정", "Einstellungen", "Préférences", "Preferencias"}},
    {"Settings…",            {"設定…", "设置…", "Settings…", "設定…", "설정…", "Einstellungen …", "Préférences…", "Preferencias…"}},
    {"Vorell Settings",      {"Vorell 設定", "Vorell 设置", "Vorell Settings", "Vorellの設定", "Vorell 설정", "Vorell-Einstellungen", "Préférences de Vorell", "Preferencias de Vorell"}},
    {"About %1",             {"關於 %1", "关于 %1", "About %1", "%1 について", "%1 정보", "Über %1", "À propos de %1", "Acerca de %1"}},
    {"Show in File Manager", {"在檔案管理器中顯示", "在文件管理器中显示", "Show in File Manager", "ファイルマネージャで表示", "파일 관리자에서 보기", "Im Dateimanager anzeigen", "Afficher dans le gestionnaire de fichiers", "Mostrar en el gestor de archivos"}},
};
// clang-format on

}  // namespace

std::optional<std::string> commandWords(std::string_view text, InterfaceLanguage language,
                                        std::string_view traditional) {
  constexpr std::string_view value = "%1";
  for (const auto& [command, words, onlyTraditional] : commandRows) {
    if (!onlyTraditional.empty() && !traditional.empty() && traditional != onlyTraditional) continue;
    const std::string_view chosen = words[static_cast<std::size_t>(static_cast<InterfaceLanguage::Value>(language))];
    const auto at = command.find(value);
    if (at == std::string_view::npos) {
      if (text == command) return std::string(chosen);
      continue;
    }
    const auto before = command.substr(0, at);
    const auto after = command.substr(at + value.size());
    if (text.size() <= before.size() + after.size() || !text.starts_with(before) || !text.ends_with(after)) {
      continue;
    }
    std::string shown(chosen);
    shown.replace(shown.find(value), value.size(),
                  text.substr(before.size(), text.size() - before.size() - after.size()));
    return shown;
  }
  return std::nullopt;
}

}  // namespace Vorell
