#pragma once

#include "VorellCore/Canvas/MarksPasteboard.h"
#include "VorellPlatform/Clipboard/Pasteboard.h"

#include <QMimeData>
#include <QObject>
#include <QPointer>

#include <filesystem>
#include <memory>
#include <vector>

class QClipboard;

namespace VorellPlatform {

// The desktop's clipboard. It has no change count of its own, so one is kept here:
// it moves on each of our writes and whenever another client takes the clipboard.
// Marks added go into one set of contents with whatever it holds, so they travel beside a
// picture written just before them.
class SystemPasteboard final : public Pasteboard, public Vorell::MarksPasteboard {
public:
  // The clipboard of the running application when none is given.
  explicit SystemPasteboard(QClipboard* clipboard = nullptr);
  ~SystemPasteboard() override;
  SystemPasteboard(const SystemPasteboard&) = delete;
  SystemPasteboard& operator=(const SystemPasteboard&) = delete;

  // The one the canvases share.
  static SystemPasteboard& general();

  std::int64_t changeCount() const override { return changeCount_; }
  bool writeImage(const QImage& picture, double scale, const QByteArray& png) override;
  bool writeText(const QString& text) override;
  bool clearContents() override;
  bool addData(const QString& type, const QByteArray& data) override;
  std::optional<QByteArray> data(const QString& type, std::size_t largest) const override;
  std::optional<QString> string() const override;
  // The same for a picture not encoded yet.
  bool writeImage(const QImage& picture, double scale);
  // Puts files on the clipboard in place of what it held, as file managers copy them, so
  // that a paste into a folder or a message brings the files themselves.
  bool writeFiles(const std::vector<std::filesystem::path>& files);

  // The clipboard content for a picture: its PNG bytes, stamped with its size in
  // points, from which every other image type is decoded when asked for. None when the
  // picture cannot be made into a PNG.
  static std::unique_ptr<QMimeData> imageData(const QImage& picture, double scale);
  // The same from the picture's PNG bytes as Screenshot::pngData made them, holding
  // only those bytes; none without a picture, bytes or a scale.
  static std::unique_ptr<QMimeData> imageData(const QImage& picture, double scale, const QByteArray& png);

private:
  // Hands the content to the clipboard in place of the old; false when it did not take it.
  bool offer(std::unique_ptr<QMimeData> data);

  QPointer<QClipboard> clipboard_;
  QObject context_;
  std::int64_t changeCount_ = 0;
  bool writing_ = false;
};

}  // namespace VorellPlatform
