#include "VorellApp/Interface/StandardTexts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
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

// Qt's file list has these columns: name, size, kind, date modified.
constexpr int fileListSizeColumn = 1;
constexpr int fileListDateColumn = 3;

class InterfaceLocaleFileList final : public QIdentityProxyModel {
public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || files == nullptr ||
        (index.column() != fileListSizeColumn && index.column() != fileListDateColumn)) {
      return QIdentityProxyModel::data(index, role);
    }
    const QModelIndex file = mapToSource(index);
    if (index.column() == fileListSizeColumn) {
      // Folders show no size, as in Qt's own list.
      return files->isDir(file) ? QString() : QLocale().formattedDataSize(files->size(file));
    }
    const QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // Qt does not know the day-period letter some languages' short time uses (it would show
    // as a letter); 24 hours read plainly there.
    if (timeFormat.contains(QLatin1Char('B'))) timeFormat = QStringLiteral("HH:mm");
    return locale.toString(files->lastModified(file),
                           locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + timeFormat);
  }
};

}  // namespace

void useStandardTexts(InterfaceLanguage language) {
  const QLocale locale(QString::fromStdString(language.preferredLanguages().front()));
  QLocale::setDefault(locale);
  auto& installed = installedTranslator();
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // Qt names its Chinese files by country (zh_TW, zh_CN), which a script-tagged locale
  // ("zh-Hant-TW") would not find on its own.
  const QString name = QStringLiteral("qtbase_") + QLocale::languageToCode(locale.language());
  const bool loaded =
      translator->load(name + QLatin1Char('_') + QLocale::territoryToCode(locale.territory()), folder) ||
      translator->load(name, folder);
  if (!loaded) return;
  QCoreApplication::installTranslator(translator.get());
  installed = std::move(translator);
}

void showSizesAndDatesInTheInterfaceLocale(QFileDialog& panel) {
  panel.setProxyModel(new InterfaceLocaleFileList(&panel));
}

}  // namespace Vorell
