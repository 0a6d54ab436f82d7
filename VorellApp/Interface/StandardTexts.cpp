#include "VorellApp/Interface/StandardTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

#include <memory>

namespace Vorell {

namespace {

std::unique_ptr<QTranslator>& installedTranslator() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

}  // namespace

void useStandardTexts(InterfaceLanguage language) {
  auto& installed = installedTranslator();
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // Qt names its Chinese files by country (zh_TW, zh_CN), which a script-tagged locale
  // ("zh-Hant-TW") would not find on its own.
  const QLocale locale(QString::fromStdString(language.preferredLanguages().front()));
  const QString name = QStringLiteral("qtbase_") + QLocale::languageToCode(locale.language());
  const bool loaded =
      translator->load(name + QLatin1Char('_') + QLocale::territoryToCode(locale.territory()), folder) ||
      translator->load(name, folder);
  if (!loaded) return;
  QCoreApplication::installTranslator(translator.get());
  installed = std::move(translator);
}

}  // namespace Vorell
