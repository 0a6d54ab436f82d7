#pragma once

#include "VorellCore/Canvas/MarksPasteboard.h"

#include <QObject>
#include <QPointer>

class QClipboard;

namespace VorellPlatform {

// The desktop's clipboard for marks. Data added goes into one set of contents with whatever
// the clipboard holds, so marks travel beside a picture written just before them.
class SystemMarksPasteboard final : public Vorell::MarksPasteboard {
public:
  // The clipboard of the running application when none is given.
  explicit SystemMarksPasteboard(QClipboard* clipboard = nullptr);
  ~SystemMarksPasteboard() override;
  SystemMarksPasteboard(const SystemMarksPasteboard&) = delete;
  SystemMarksPasteboard& operator=(const SystemMarksPasteboard&) = delete;

  // The one for the whole application.
  static SystemMarksPasteboard& general();

  std::int64_t changeCount() const override { return changeCount_; }
  bool clearContents() override;
  bool addData(const QString& type, const QByteArray& data) override;
  std::optional<QByteArray> data(const QString& type, std::size_t largest) const override;
  std::optional<QString> string() const override;

private:
  QPointer<QClipboard> clipboard_;
  QObject context_;
  std::int64_t changeCount_ = 0;
  bool writing_ = false;
};

}  // namespace VorellPlatform
