#include "VorellPlatform/Clipboard/SystemPasteboard.h"

#include "VorellCore/Capture/Screenshot.h"

#include <QClipboard>
#include <QFile>
#include <QUrl>
#include <QGuiApplication>

#include <memory>
#include <variant>

namespace VorellPlatform {

SystemPasteboard::SystemPasteboard(QClipboard* clipboard)
    : clipboard_(clipboard != nullptr ? clipboard : QGuiApplication::clipboard()) {
  if (!clipboard_) return;
  // Qt tells of our own writes at once, inside setMimeData, and of other clients'
  // when they take the selection from us or change it while another owns it.
  QObject::connect(clipboard_.data(), &QClipboard::dataChanged, &context_, [this] {
    if (!writing_) ++changeCount_;
  });
}

SystemPasteboard::~SystemPasteboard() = default;

std::unique_ptr<QMimeData> SystemPasteboard::imageData(const QImage& picture, double scale) {
  auto png = Vorell::Screenshot::pngData(picture, scale);
  const auto* bytes = std::get_if<QByteArray>(&png);
  if (bytes == nullptr) return nullptr;
  return imageData(picture, scale, *bytes);
}

std::unique_ptr<QMimeData> SystemPasteboard::imageData(const QImage& picture, double scale, const QByteArray& png) {
  if (picture.isNull() || png.isEmpty() || !(scale > 0)) return nullptr;
  // The picture given for the other image types carries the PNG's size in points.
  QImage sized = picture;
  sized.setDevicePixelRatio(scale);
  sized.setDotsPerMeterX(Vorell::Screenshot::dotsPerMeter(scale));
  sized.setDotsPerMeterY(Vorell::Screenshot::dotsPerMeter(scale));

  auto data = std::make_unique<QMimeData>();
  data->setData(QStringLiteral("image/png"), png);
  data->setImageData(sized);
  return data;
}

bool SystemPasteboard::writeImage(const QImage& picture, double scale) {
  auto png = Vorell::Screenshot::pngData(picture, scale);
  const auto* bytes = std::get_if<QByteArray>(&png);
  return bytes != nullptr && writeImage(picture, scale, *bytes);
}

bool SystemPasteboard::writeImage(const QImage& picture, double scale, const QByteArray& png) {
  if (!clipboard_) return false;
  // Everything is made before the clipboard is touched: a picture that cannot be
  // encoded leaves the user's clipboard as it was.
  auto data = imageData(picture, scale, png);
  if (!data) return false;
  return offer(std::move(data));
}

bool SystemPasteboard::writeFiles(const std::vector<std::filesystem::path>& files) {
  if (!clipboard_ || files.empty()) return false;
  QList<QUrl> urls;
  QByteArray copied("copy");
  for (const auto& file : files) {
    if (!file.is_absolute()) return false;
    urls.append(QUrl::fromLocalFile(QFile::decodeName(file.c_str())));
    copied += '\n' + urls.back().toEncoded();
  }
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  // GNOME's file managers paste only what they find under their own type.
  data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
  return offer(std::move(data));
}

bool SystemPasteboard::writeText(const QString& text) {
  if (!clipboard_) return false;
  auto data = std::make_unique<QMimeData>();
  data->setText(text);
  return offer(std::move(data));
}

bool SystemPasteboard::offer(std::unique_ptr<QMimeData> data) {
  const QMimeData* offered = data.get();
  writing_ = true;
  clipboard_->setMimeData(data.release(), QClipboard::Clipboard);
  writing_ = false;
  ++changeCount_;
  // When the server refuses us the selection, the earlier owner keeps it (and with it
  // the user's content), and the clipboard does not hand back what we offered.
  return clipboard_->mimeData(QClipboard::Clipboard) == offered;
}

SystemPasteboard& SystemPasteboard::general() {
  static SystemPasteboard pasteboard;
  return pasteboard;
}

bool SystemPasteboard::clearContents() {
  if (!clipboard_) return false;
  writing_ = true;
  clipboard_->clear(QClipboard::Clipboard);
  writing_ = false;
  ++changeCount_;
  return true;
}

bool SystemPasteboard::addData(const QString& type, const QByteArray& data) {
  if (!clipboard_) return false;
  auto contents = std::make_unique<QMimeData>();
  if (const QMimeData* current = clipboard_->mimeData(QClipboard::Clipboard)) {
    for (const QString& format : current->formats()) contents->setData(format, current->data(format));
  }
  contents->setData(type, data);
  return offer(std::move(contents));
}

std::optional<QByteArray> SystemPasteboard::data(const QString& type, std::size_t largest) const {
  if (!clipboard_) return std::nullopt;
  const QMimeData* current = clipboard_->mimeData(QClipboard::Clipboard);
  if (current == nullptr || !current->hasFormat(type)) return std::nullopt;
  QByteArray bytes = current->data(type);
  if (static_cast<std::size_t>(bytes.size()) > largest) return std::nullopt;
  return bytes;
}

std::optional<QString> SystemPasteboard::string() const {
  if (!clipboard_) return std::nullopt;
  const QMimeData* current = clipboard_->mimeData(QClipboard::Clipboard);
  if (current == nullptr || !current->hasText()) return std::nullopt;
  return current->text();
}

}  // namespace VorellPlatform
