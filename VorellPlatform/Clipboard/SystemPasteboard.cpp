#include "VorellPlatform/Clipboard/SystemPasteboard.h"

#include "VorellCore/Capture/Screenshot.h"

#include <QClipboard>
#include <QFile>
#include <QUrl>
#include <QGuiApplication>

#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>
#include <variant>

namespace VorellPlatform {

namespace {

const QString pngType = QStringLiteral("image/png");
// Qt's name for "a picture": its clipboard offers every image type it can write for it.
const QString pictureType = QStringLiteral("application/x-qt-image");

// A picture on the clipboard as its PNG bytes, the ones already made for its file. Every
// other image type is decoded from them only when a program asks for it, so no decoded
// copy of the picture is held while it sits on the clipboard.
class PictureData final : public QMimeData {
public:
  PictureData(QByteArray png, double scale) : png_(std::move(png)), scale_(scale) {}

  std::unique_ptr<PictureData> copy() const { return std::make_unique<PictureData>(png_, scale_); }

  QStringList formats() const override {
    QStringList types{pngType, pictureType};
    for (const QString& type : QMimeData::formats()) {
      if (!types.contains(type)) types.append(type);
    }
    return types;
  }

  bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
  QVariant retrieveData(const QString& type, QMetaType wanted) const override {
    if (type == pngType) return png_;
    if (type != pictureType) return QMimeData::retrieveData(type, wanted);
    // Asked as bytes, Qt's picture type is PNG.
    if (wanted.id() != QMetaType::QImage) return png_;
    QImage picture = QImage::fromData(png_, "png");
    // Sized in points, as the PNG's stored resolution says.
    picture.setDevicePixelRatio(scale_);
    return picture;
  }

private:
  QByteArray png_;
  double scale_;
};

}  // namespace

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
  return std::make_unique<PictureData>(png, scale);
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
  std::unique_ptr<QMimeData> contents;
  const QMimeData* current = clipboard_->mimeData(QClipboard::Clipboard);
  // A picture of ours stays one, still served from its PNG bytes.
  if (const auto* picture = dynamic_cast<const PictureData*>(current)) {
    contents = picture->copy();
  } else {
    contents = std::make_unique<QMimeData>();
  }
  if (current != nullptr) {
    for (const QString& format : current->formats()) {
      if (!contents->hasFormat(format)) contents->setData(format, current->data(format));
    }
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
