/*
 * Collects licence texts from a folder beside the program and lays them out in one read-only text
 * view. noticeFiles finds, sorts and decodes the files, and showThirdPartyNotices writes the
 * notices it is given in their order. Nothing is kept between calls, so each listing reads the
 * folder again.
 */
#include "VorellApp/Settings/ThirdPartyNotices.h"

#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>

#include <algorithm>

namespace Vorell::ThirdPartyNotices {

namespace {

// The longest licence texts are a few hundred kilobytes.
constexpr qint64 noticeCap = 4 * 1024 * 1024;

std::optional<QString> utf8Text(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  QFile file(QString::fromStdString(path.string()));
  // The size is checked before reading, so an oversized file is never loaded. A file of exactly
  // 4,194,304 bytes still passes.
  if (!file.open(QIODevice::ReadOnly) || file.size() > noticeCap) return std::nullopt;
  const QByteArray bytes = file.readAll();
  // Stateless makes a character cut off at the end of the file an error too, instead of a
  // remainder kept for a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() converts only when its result is turned into a QString. With auto here, hasError()
  // would be asked before any byte was decoded.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

QTextCharFormat format(double size, double weight, const NamedColor& color) {
  QTextCharFormat format;
  format.setFont(interfaceFont(false, currentInterfaceLanguage(), size, weight));
  format.setForeground(color.current());
  return format;
}

}  // namespace

// For a program in "/opt/vorell/bin" this gives "/opt/vorell/share/vorell/licenses".
std::filesystem::path licensesFolder() {
  const std::filesystem::path program = QCoreApplication::applicationDirPath().toStdString();
  return program.parent_path() / "share" / "vorell" / "licenses";
}

std::vector<Notice> noticeFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return {};
  for (const auto& entry : entries) {
    // The comparison minds case, so "MIT.TXT" is passed over.
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  // UTF-8 bytes compare as their code points do.
  std::stable_sort(files.begin(), files.end(),
                   [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
  std::vector<Notice> notices;
  for (const std::filesystem::path& file : files) {
    // stem() drops only the last extension: "zlib.1.txt" is listed as "zlib.1".
    if (auto text = utf8Text(file)) notices.push_back({QString::fromStdString(file.stem().string()), *text});
  }
  return notices;
}

std::vector<Notice> noticeFiles() {
  return noticeFiles(licensesFolder());
}

// The view is made without a parent, so the caller must place it in a window or delete it.
QWidget* showThirdPartyNotices(const std::vector<Notice>& notices) {
  auto* view = new QTextBrowser;
  view->setObjectName(QStringLiteral("third-party-notices-text"));
  view->setReadOnly(true);
  // A click on a link in a licence text must not load anything into the view.
  view->setOpenLinks(false);
  view->setFrameShape(QFrame::NoFrame);
  view->viewport()->setAutoFillBackground(false);
  view->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view->document()->setDocumentMargin(14);
  QTextCursor cursor(view->document());
  const QTextCharFormat heading = format(13, FontWeight::semibold, primaryTextColor());
  const QTextCharFormat body = format(11, FontWeight::regular, secondaryTextColor());
  bool first = true;
  for (const Notice& notice : notices) {
    // The gap goes between notices only, with a plain format so that it does not take on the
    // heading's size.
    if (!first) cursor.insertText(QStringLiteral("\n\n"), QTextCharFormat());
    first = false;
    cursor.insertText(notice.name + QStringLiteral("\n\n"), heading);
    cursor.insertText(notice.text.trimmed(), body);
  }
  // The insertions carry the view's own cursor along to the end; moving it back opens the text at
  // the first notice.
  view->moveCursor(QTextCursor::Start);
  view->setFixedSize(460, 340);
  return view;
}

}  // namespace Vorell::ThirdPartyNotices
