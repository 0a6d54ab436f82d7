#pragma once

#include <QString>

#include <filesystem>
#include <vector>

class QWidget;

namespace Vorell {

// The notices that must go with the code from others in the program: the "*.txt" files of the
// installed licences folder, shown one after the other.
namespace ThirdPartyNotices {

struct Notice {
  // The file's name without ".txt".
  QString name;
  QString text;
  bool operator==(const Notice&) const = default;
};

// "<program's folder>/../share/vorell/licenses": where the build and the installation put them.
std::filesystem::path licensesFolder();

// The folder's files whose extension is exactly ".txt", in file-name order by code points;
// a file that cannot be read, is not a regular file or is not UTF-8 is left out silently, as
// is the whole folder when it cannot be listed.
std::vector<Notice> noticeFiles(const std::filesystem::path& folder);
std::vector<Notice> noticeFiles();

// A scrolling, selectable text of every notice under its name, 460 by 340 points.
QWidget* showThirdPartyNotices(const std::vector<Notice>& notices);

}  // namespace ThirdPartyNotices
}  // namespace Vorell
