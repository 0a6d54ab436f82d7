#include "VorellApp/Interface/FilePanel.h"

#include "VorellApp/Interface/StandardTexts.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QMimeDatabase>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace Vorell {

namespace {

class NameOnlyFileIcons final : public QFileIconProvider {
public:
  using QFileIconProvider::icon;

  QIcon icon(const QFileInfo& info) const override {
    if (!info.isFile()) return QFileIconProvider::icon(info.isDir() ? Folder : File);
    const QMimeType kind = byName(info);
    for (const QString& name : {kind.iconName(), kind.genericIconName()}) {
      if (QIcon themed = QIcon::fromTheme(name); !themed.isNull()) return themed;
    }
    return QFileIconProvider::icon(File);
  }

  QString type(const QFileInfo& info) const override {
    // Folders, links and special files are told by their status alone already.
    if (!info.isFile()) return QFileIconProvider::type(info);
    const QMimeType kind = byName(info);
    return kind.comment().isEmpty() ? kind.name() : kind.comment();
  }

private:
  QMimeType byName(const QFileInfo& info) const {
    return kinds_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  }

  QMimeDatabase kinds_;
};

// Qt gives the side panel a width made for English, which cuts longer names ("コンピュータ").
void widenSidePanelForItsNames(QFileDialog& panel) {
  auto* side = panel.findChild<QListView*>(QStringLiteral("sidebar"));
  auto* splitter = panel.findChild<QSplitter*>(QStringLiteral("splitter"));
  if (side == nullptr || splitter == nullptr || side->model() == nullptr || splitter->count() != 2) return;
  const int needed = side->sizeHintForColumn(0) + 2 * side->frameWidth() +
                     side->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, side);
  QList<int> sizes = splitter->sizes();
  if (sizes.size() != 2 || sizes[0] >= needed) return;
  const int total = sizes[0] + sizes[1];
  sizes[0] = needed;
  sizes[1] = std::max(total - needed, 1);
  splitter->setSizes(sizes);
  side->setMinimumWidth(std::min(needed, side->minimumWidth()));
}

// Qt's list keeps widths made for English in a panel of its own size, so the date column ran
// past the view, more so beside a wider side panel. Every column but the name is as wide as
// what it shows; the name takes what they leave.
void fitListColumnsToTheView(QFileDialog& panel) {
  auto* list = panel.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (list == nullptr || list->header()->count() < 2) return;
  QHeaderView* header = list->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
}

}  // namespace

const QAbstractFileIconProvider& nameOnlyFileIcons() {
  static const NameOnlyFileIcons icons;
  return icons;
}

void prepareFilePanel(QFileDialog& panel) {
  // Qt's list keeps the provider without owning it; the one provider outlives every panel.
  panel.setIconProvider(const_cast<QAbstractFileIconProvider*>(&nameOnlyFileIcons()));
  showSizesAndDatesInTheInterfaceLocale(panel);
  widenSidePanelForItsNames(panel);
  fitListColumnsToTheView(panel);
}

}  // namespace Vorell
