/*
 * Maps an errno value to a short text for the user. Known numbers are answered inside the switch
 * with a Chinese and English pair handed to phrase along with the language; the rest, zero
 * included, leave the switch and get the system's own description.
 */
#include "VorellCore/Phrases/SystemErrorWords.h"

#include "VorellCore/Phrases/PhraseChooser.h"

#include <cerrno>
#include <cstring>

namespace Vorell {

std::string systemErrorWords(int errorNumber, InterfaceLanguage language) {
  switch (errorNumber) {
    case ENOENT:
      return phrase("沒有這個檔案或資料夾", "There is no such file or folder", language);
    case ENOTDIR:
      return phrase("這不是資料夾", "It is not a folder", language);
    case EISDIR:
      return phrase("這是資料夾", "It is a folder", language);
    case EACCES:
    case EPERM:
      return phrase("沒有權限", "Permission denied", language);
    case EROFS:
      return phrase("這個磁碟只能讀取", "The disk is read-only", language);
    case ENOSPC:
    // An exhausted quota is worded like a full disk.
    case EDQUOT:
      return phrase("磁碟已滿", "The disk is full", language);
    case EIO:
      return phrase("無法讀寫磁碟", "The disk could not be read or written", language);
    case ENAMETOOLONG:
      return phrase("名稱太長", "The name is too long", language);
    case ELOOP:
      return phrase("連續的連結太多", "Too many links in a row", language);
    case EEXIST:
      return phrase("已經有同名的項目", "Something of that name is already there", language);
    default:
      break;
  }
  // Copied into a string at once, because a later strerror call may overwrite the buffer it
  // returns.
  const std::string system = std::strerror(errorNumber);
  return phrase("系統回報：" + system, "The system reports: " + system, language);
}

}  // namespace Vorell
