/*
 * Finds a path's stem by escaping its bytes, cutting the extension from the escaped text and
 * decoding the rest. Escaping must come first: a literal percent sign becomes %25 and so survives
 * the decoding. The functions work on bytes alone and share no state.
 */
#include "VorellCore/Sidecars/FileUrlRules.h"

#include <cstring>

namespace Vorell::FileUrlRules {

namespace {

bool staysUnescaped(unsigned char byte) {
  if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) return true;
  // strchr also matches the terminating zero, so a zero byte is ruled out first and becomes %00.
  return byte != 0 && std::strchr("-._~!$&'()*+,;=:@/", byte) != nullptr;
}

int hexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

}  // namespace

std::string percentEscapedPath(std::string_view pathBytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(pathBytes.size());
  for (char c : pathBytes) {
    // A negative char would index outside digits; as unsigned, 0xE9 gives 14 and 9, hence %E9.
    auto byte = static_cast<unsigned char>(c);
    if (staysUnescaped(byte)) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(digits[byte >> 4]);
      out.push_back(digits[byte & 0xF]);
    }
  }
  return out;
}

std::string deletingPathExtension(std::string_view escapedPath) {
  // Trailing slashes are lost even when no extension is cut, but a lone "/" stays.
  std::size_t end = escapedPath.size();
  while (end > 1 && escapedPath[end - 1] == '/') --end;
  std::string_view trimmed = escapedPath.substr(0, end);
  std::size_t slash = trimmed.rfind('/');
  std::size_t componentStart = slash == std::string_view::npos ? 0 : slash + 1;
  std::string_view component = trimmed.substr(componentStart);
  std::size_t dot = component.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == component.size()) return std::string(trimmed);
  std::string_view kept = component.substr(0, dot);
  // In "..x" the last dot is at 1, and cutting there would leave ".", so the name stays whole.
  if (kept == "." || kept == "..") return std::string(trimmed);
  return std::string(trimmed.substr(0, componentStart)) + std::string(kept);
}

std::string decodedPath(std::string_view escapedPath) {
  std::string out;
  out.reserve(escapedPath.size());
  for (std::size_t index = 0; index < escapedPath.size(); ++index) {
    // A percent sign without two hexadecimal digits after it is copied unchanged; %2E gives 2 * 16
    // + 14 = 46, a dot.
    if (escapedPath[index] == '%' && index + 2 < escapedPath.size()) {
      int high = hexValue(escapedPath[index + 1]);
      int low = hexValue(escapedPath[index + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        index += 2;
        continue;
      }
    }
    out.push_back(escapedPath[index]);
  }
  return out;
}

std::string pathWithoutExtension(std::string_view pathBytes) {
  return decodedPath(deletingPathExtension(percentEscapedPath(pathBytes)));
}

}  // namespace Vorell::FileUrlRules
