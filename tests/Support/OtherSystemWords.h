#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <QRegularExpression>
#include <QString>

#include <string>
#include <vector>

namespace VorellTest {

// What no shown text may contain: names of parts this desktop does not have, and key symbols
// that are not printed on a PC keyboard.
inline std::vector<QRegularExpression> foreignWords(Vorell::InterfaceLanguage language) {
  std::vector<QRegularExpression> words{
      QRegularExpression(QStringLiteral("Finder")),       QRegularExpression(QStringLiteral("\\bMac\\b")),
      QRegularExpression(QStringLiteral("macOS")),        QRegularExpression(QStringLiteral("\\bDock\\b")),
      QRegularExpression(QStringLiteral("[⌘⌥⌃⇧]")),       QRegularExpression(QStringLiteral("System Settings")),
      QRegularExpression(QStringLiteral("Liquid Glass")), QRegularExpression(QStringLiteral("Retina"))};
  // Named keys as symbols, a menu bar at the top of the screen, login items and a privacy page.
  words.emplace_back(QStringLiteral("[⎋↩⌫⇥⌦⏎]"));
  words.emplace_back(QStringLiteral("(?i)menu.bar|login item|Privacy & Security"));
  // Then the other desktop's words for menus and common commands.
  if (language == Vorell::InterfaceLanguage::french) {
    words.emplace_back(
        QStringLiteral("Réglages Système|(?i)barre des menus|élément d’ouverture|Confidentialité et sécurité"));
    words.emplace_back(QStringLiteral("Présentation|Réglages"));
  }
  if (language == Vorell::InterfaceLanguage::spanish) {
    words.emplace_back(QStringLiteral("Ajustes del Sistema|barra de menús|ítem de inicio|Privacidad y seguridad"));
    words.emplace_back(QStringLiteral("Visualización|Edición|Ajustes"));
  }
  if (language == Vorell::InterfaceLanguage::german) {
    words.emplace_back(QStringLiteral("Menüleiste|Anmeldeobjekt|Datenschutz & Sicherheit"));
    words.emplace_back(QStringLiteral("Ablage|Darstellung|Einsetzen|Sichern unter|(?i)widerrufen"));
  }
  if (language == Vorell::InterfaceLanguage::japanese) {
    words.emplace_back(QStringLiteral("メニューバー|ログイン項目|プライバシーとセキュリティ"));
    words.emplace_back(QStringLiteral("ウインドウ|ペースト|しまう|別名で保存"));
  }
  if (language == Vorell::InterfaceLanguage::korean) {
    words.emplace_back(QStringLiteral("메뉴 막대|로그인 항목|개인정보 보호 및 보안"));
    words.emplace_back(QStringLiteral("윈도우|오려두기|실행 복귀|복사하기"));
  }
  if (language == Vorell::InterfaceLanguage::traditionalChinese)
    words.emplace_back(QStringLiteral("選單列|登入項目|隱私權與安全性"));
  if (language == Vorell::InterfaceLanguage::simplifiedChinese) {
    words.emplace_back(QStringLiteral("访达|程序坞|菜单栏|选单列|登录项目|登入项目|隐私权与安全性|隐私与安全性"));
  }
  return words;
}

inline std::vector<std::string> foreignWordsIn(const std::string& text, Vorell::InterfaceLanguage language) {
  std::vector<std::string> hits;
  const auto shown = QString::fromStdString(text);
  for (const auto& word : foreignWords(language)) {
    if (word.match(shown).hasMatch()) hits.push_back(word.pattern().toStdString());
  }
  return hits;
}

}  // namespace VorellTest
