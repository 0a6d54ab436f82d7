#pragma once

#include <string>
#include <string_view>

namespace Vorell {

// Sidecar names are also looked for under the stem a file URL gives a name: its path
// percent-escaped, its extension deleted and the path read back. Sidecars written by earlier
// versions carry that stem. These are the rules, for plain file names, kept separate so that
// the naming code reads like the rule it follows:
// - a path is percent-escaped byte by byte: ASCII letters, digits and -._~!$&'()*+,;=:@/
//   stay, every other byte becomes "%" and two upper-case hexadecimal digits;
// - deleting the extension cuts the last path component (trailing slashes ignored) at its
//   last "." when that dot is neither its first nor its last character and what stays is
//   neither "." nor ".."; unlike the stem rule, any character may follow the dot (a blank,
//   "#", "%", non-ASCII letters), so such names have a shorter stem here;
// - reading the path back decodes every escape.
namespace FileUrlRules {

std::string percentEscapedPath(std::string_view pathBytes);
std::string deletingPathExtension(std::string_view escapedPath);
std::string decodedPath(std::string_view escapedPath);

// Path of a file URL made from "/s/"-style path bytes, with its extension deleted and read back.
std::string pathWithoutExtension(std::string_view pathBytes);

}  // namespace FileUrlRules
}  // namespace Vorell
