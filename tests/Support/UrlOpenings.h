#pragma once

#include <QObject>
#include <QUrl>

#include <vector>

namespace VorellTest {

// Stands in for the desktop's handler of a URL scheme (QDesktopServices::setUrlHandler with
// the slot "open"), keeping every URL it was given.
class UrlOpenings : public QObject {
  Q_OBJECT

public:
  std::vector<QUrl> opened;

public slots:
  void open(const QUrl& url) { opened.push_back(url); }
};

}  // namespace VorellTest
