/*
 * Reads and writes single formats on the desktop clipboard and keeps the count that tells of its
 * changes. Qt can signal a change while a write is still inside the clipboard call, so writers
 * raise writing_ around that call and add their one count afterwards. The clipboard is held by a
 * weak pointer, and reads and writes fail when it is gone.
 */
#include "VorellPlatform/Clipboard/SystemMarksPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace VorellPlatform {

SystemMarksPasteboard::SystemMarksPasteboard(QClipboard* clipboard)
    : clipboard_(clipboard != nullptr ? clipboard : QGuiApplication::clipboard()) {
  if (!clipboard_) return;
  // Our own writes count once, in the writer; every other change of the clipboard counts here.
  QObject::connect(clipboard_.data(), &QClipboard::dataChanged, &context_, [this] {
    if (!writing_) ++changeCount_;
  });
}

SystemMarksPasteboard::~SystemMarksPasteboard() = default;

SystemMarksPasteboard& SystemMarksPasteboard::general() {
  static SystemMarksPasteboard pasteboard;
  return pasteboard;
}

bool SystemMarksPasteboard::clearContents() {
  if (!clipboard_) return false;
  writing_ = true;
  clipboard_->clear(QClipboard::Clipboard);
  writing_ = false;
  ++changeCount_;
  return true;
}

bool SystemMarksPasteboard::addData(const QString& type, const QByteArray& data) {
  if (!clipboard_) return false;
  // Setting new contents replaces all the old ones, so the formats held now are copied first and
  // the new data is added last, where it wins over an earlier entry of the same type. The copy has
  // to be finished before the hand-over, which can destroy the old contents.
  auto contents = std::make_unique<QMimeData>();
  if (const QMimeData* current = clipboard_->mimeData(QClipboard::Clipboard)) {
    for (const QString& format : current->formats()) contents->setData(format, current->data(format));
  }
  contents->setData(type, data);
  const QMimeData* offered = contents.get();
  writing_ = true;
  clipboard_->setMimeData(contents.release(), QClipboard::Clipboard);
  writing_ = false;
  ++changeCount_;
  // When the window system refuses us the clipboard, it does not hand back what we offered.
  return clipboard_->mimeData(QClipboard::Clipboard) == offered;
}

std::optional<QByteArray> SystemMarksPasteboard::data(const QString& type, std::size_t largest) const {
  if (!clipboard_) return std::nullopt;
  const QMimeData* current = clipboard_->mimeData(QClipboard::Clipboard);
  if (current == nullptr || !current->hasFormat(type)) return std::nullopt;
  QByteArray bytes = current->data(type);
  // Exactly largest bytes still pass; one more gives none, never a shortened value.
  if (static_cast<std::size_t>(bytes.size()) > largest) return std::nullopt;
  return bytes;
}

std::optional<QString> SystemMarksPasteboard::string() const {
  if (!clipboard_) return std::nullopt;
  const QMimeData* current = clipboard_->mimeData(QClipboard::Clipboard);
  if (current == nullptr || !current->hasText()) return std::nullopt;
  return current->text();
}

}  // namespace VorellPlatform
