/*
 * Works out which sidecar names can belong to a media file, from the bytes of its name alone. The
 * stored stem comes from cutting the last path component at its extension; probes through the file
 * URL rules then yield further stems, of which only those that differ canonically are kept. URL
 * builders join stems and suffixes beside the media file. Answers for listed names go through one
 * process-wide cache guarded by a mutex, so the cache functions can be called from several
 * threads.
 */
#include "VorellCore/Sidecars/SidecarStem.h"

#include "VorellCore/Base/Product.h"
#include "VorellCore/Sidecars/FileUrlRules.h"
#include "VorellCore/Sidecars/UnicodeForms.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <mutex>
#include <unordered_map>

namespace Vorell {

std::string lastPathComponentBytes(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  std::size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == '/') --end;
  // For "/a/b.jpg//" the loop leaves end at 8, the search back from 7 finds the slash at 2, and
  // the result is the five bytes "b.jpg". A path of only slashes brings end to 0, and the result
  // is empty.
  std::size_t slash = bytes.rfind('/', end == 0 ? 0 : end - 1);
  std::size_t start = (slash == std::string::npos || end == 0) ? 0 : slash + 1;
  return bytes.substr(start, end - start);
}

namespace SidecarStem {

namespace {

// Covers ASCII only. Callers must rule out bytes of 128 and above first, because bitset::test
// throws when the position is out of range.
const std::bitset<128>& extensionCharacters() {
  static const std::bitset<128> mask = [] {
    std::bitset<128> bits;
    for (char c : std::string_view("!$&'()*+,-:=@_~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) {
      bits.set(static_cast<unsigned char>(c));
    }
    return bits;
  }();
  return mask;
}

const std::string probeFolder = "/s/";

// The removed "%" or "%" and one hexadecimal digit at the end of a cut path, if any.
std::size_t percentTailLength(std::string_view text) {
  if (!text.empty() && text.back() == '%') return 1;
  if (text.size() >= 2 && text[text.size() - 2] == '%' && std::isxdigit(static_cast<unsigned char>(text.back()))) {
    return 2;
  }
  return 0;
}

// Turns a probed path back into a stem of the name. The first attempt compares bytes, leaving a
// cut percent escape out of the comparison but keeping it in the result: for a name starting with
// "a", the rest "a%2" is compared as "a" and returned whole. The second attempt compares
// canonically. Nothing is returned when the path has left the probe folder or holds nothing after
// it.
std::optional<std::string> candidateFromProbe(std::string_view name, std::string_view path) {
  if (path.size() > probeFolder.size() && path.starts_with(probeFolder)) {
    std::string_view rest = path.substr(probeFolder.size());
    std::string_view trimmed = rest.substr(0, rest.size() - percentTailLength(rest));
    if (name.starts_with(trimmed)) return std::string(rest);
  }
  if (UnicodeForms::characterCount(path) > probeFolder.size() && path.starts_with(probeFolder)) {
    std::string_view text = path.substr(probeFolder.size());
    std::size_t tailLength = percentTailLength(text);
    std::string_view head = text.substr(0, text.size() - tailLength);
    std::size_t prefix = UnicodeForms::prefixLength(name, UnicodeForms::characterCount(head));
    if (UnicodeForms::canonicallyEqual(name.substr(0, prefix), head)) {
      // The matching part is taken from the name, not from the probe, so the candidate keeps the
      // normal form in which the name is stored.
      return std::string(name.substr(0, prefix)) + std::string(text.substr(head.size()));
    }
    return std::string(text);
  }
  return std::nullopt;
}

struct CandidateCache {
  std::mutex lock;
  // An empty optional records a name that is not valid UTF-8; an empty vector records a valid name
  // with no further stems. Both are answers and spare a new computation.
  std::unordered_map<ListedName, std::optional<std::vector<std::string>>> answers;
};

CandidateCache& candidateCache() {
  static CandidateCache cache;
  return cache;
}

}  // namespace

// Made once: folder scans ask for them at every name of folders of thousands.
const std::vector<std::string>& productWords() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> made{Product::lowercaseName};
    for (const auto& word : Product::earlierLowercaseNames()) made.push_back(word);
    return made;
  }();
  return words;
}

// Both lists are built on the first call and kept, so the returned reference stays valid. Every
// kind other than video gets the picture suffixes.
const std::vector<std::string>& suffixes(CaptureItem::Kind kind) {
  const auto make = [](const char* tail) {
    std::vector<std::string> out;
    for (const auto& word : productWords()) out.push_back(word + tail);
    return out;
  };
  static const std::vector<std::string> pictures = make(".json");
  static const std::vector<std::string> videos = make("-video.json");
  return kind == CaptureItem::Kind::video ? videos : pictures;
}

// "IMG_1.tar.gz" gives 9, so the stem is "IMG_1.tar" and the tail ".gz". ".jpg" has nothing before
// its dot and "a.b c" has a space after it, so both are all stem. Since stem and tail cut at this
// same place, joining them gives the name back.
std::size_t stemEnd(std::string_view nameBytes) {
  std::size_t dot = nameBytes.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == nameBytes.size()) return nameBytes.size();
  std::string_view before = nameBytes.substr(0, dot);
  if (before.empty() || before == "." || before == "..") return nameBytes.size();
  const auto& allowed = extensionCharacters();
  for (char c : nameBytes.substr(dot + 1)) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 128 || !allowed.test(byte)) return nameBytes.size();
  }
  return dot;
}

std::string stem(std::string_view nameBytes) {
  return std::string(nameBytes.substr(0, stemEnd(nameBytes)));
}

std::string tail(std::string_view nameBytes) {
  return std::string(nameBytes.substr(stemEnd(nameBytes)));
}

std::vector<std::string> candidateStems(std::string_view name, bool withNormalForms) {
  // Names that are not UTF-8 cannot be read as text the way the other rules need, and
  // repairing them would make different names look alike; they keep only their stored stem.
  if (!UnicodeForms::isValidUtf8(name)) return {};
  const std::string stored = stem(name);
  const std::string target = probeFolder + stored;

  std::vector<std::string> forms{std::string(name)};
  if (withNormalForms) {
    for (const auto& form : {UnicodeForms::composed(name), UnicodeForms::decomposed(name)}) {
      // A form with the same bytes as one already listed would only repeat its probe.
      if (form && std::find(forms.begin(), forms.end(), *form) == forms.end()) forms.push_back(*form);
    }
  }
  // The path-initialiser probe and one probe per form; the emulated rules treat both kinds of
  // URL alike, so the first and second probes agree and the duplicate is dropped below.
  std::vector<std::string> probes{FileUrlRules::pathWithoutExtension(probeFolder + std::string(name))};
  for (const auto& form : forms) probes.push_back(FileUrlRules::pathWithoutExtension(probeFolder + form));

  std::vector<std::string> found;
  for (const auto& path : probes) {
    // A probe that agrees with the stored stem adds nothing, so only paths where the other rules
    // cut the name differently go on.
    if (path == target || UnicodeForms::canonicallyEqual(path, target)) continue;
    auto candidate = candidateFromProbe(name, path);
    // An empty stem would name a sidecar by its suffix alone, and a slash would place it in
    // another folder.
    if (!candidate || candidate->empty() || candidate->find('/') != std::string::npos) continue;
    if (UnicodeForms::canonicallyEqual(*candidate, stored)) continue;
    // Comparing canonically keeps the composed and decomposed spellings of one stem from both
    // being listed; the first one found stays.
    bool known = std::any_of(found.begin(), found.end(), [&](const std::string& other) {
      return UnicodeForms::canonicallyEqual(other, *candidate);
    });
    if (!known) found.push_back(*candidate);
  }
  return found;
}

std::vector<std::string> candidateStemsOfURL(const std::filesystem::path& media, bool withNormalForms) {
  return candidateStems(lastPathComponentBytes(media), withNormalForms);
}

std::filesystem::path sidecarURL(const std::filesystem::path& media, std::string_view stemBytes,
                                 std::string_view suffix) {
  // For "/p/a.jpg", the stem "a" and the suffix "vorell.json", this gives "/p/a.vorell.json". A
  // bare "a.jpg" has no slash, so the result is relative as well. The loop stops at one byte so
  // that "/" keeps its slash.
  std::string bytes = media.native();
  while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
  std::size_t slash = bytes.rfind('/');
  std::string out = slash == std::string::npos ? std::string() : bytes.substr(0, slash + 1);
  // The bytes stay as stored: decoding them would let two different names meet in one sidecar.
  out.append(stemBytes);
  out.push_back('.');
  out.append(suffix);
  return std::filesystem::path(std::move(out));
}

std::filesystem::path sidecarURL(const std::filesystem::path& media, std::string_view suffix) {
  return sidecarURL(media, stem(lastPathComponentBytes(media)), suffix);
}

std::vector<std::filesystem::path> candidateSidecarURLs(const std::filesystem::path& media,
                                                        const std::vector<std::string>& suffixList) {
  std::vector<std::string> stems{stem(lastPathComponentBytes(media))};
  for (auto& candidate : candidateStemsOfURL(media, true)) stems.push_back(std::move(candidate));
  std::vector<std::filesystem::path> urls;
  urls.reserve(stems.size() * suffixList.size());
  // Stems form the outer loop, so two stems with two suffixes give four URLs: both suffixes of the
  // stored stem, then both of the candidate. Index 0 is therefore the stored stem with the first
  // suffix.
  for (const auto& each : stems) {
    for (const auto& suffix : suffixList) urls.push_back(sidecarURL(media, each, suffix));
  }
  return urls;
}

// Answers come back in the order of the names. The lock is held for the lookup and again for the
// store, but not while stems are computed, so other threads are not kept waiting. Two threads may
// work out the same name, which is harmless because the result depends only on its bytes.
std::vector<std::optional<std::vector<std::string>>> cachedCandidateStems(const std::vector<ListedName>& names) {
  auto& cache = candidateCache();
  std::vector<std::optional<std::vector<std::string>>> answers(names.size());
  std::vector<bool> known(names.size(), false);
  {
    std::lock_guard guard(cache.lock);
    for (std::size_t index = 0; index < names.size(); ++index) {
      auto it = cache.answers.find(names[index]);
      if (it == cache.answers.end()) continue;
      answers[index] = it->second;
      known[index] = true;
    }
  }
  std::vector<std::size_t> computed;
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (known[index]) continue;
    const std::string& bytes = names[index].bytes;
    // A name that is not valid UTF-8 keeps its empty optional, and is still listed as computed so
    // that this answer is cached too.
    if (UnicodeForms::isValidUtf8(bytes)) answers[index] = candidateStems(bytes, true);
    computed.push_back(index);
  }
  if (!computed.empty()) {
    std::lock_guard guard(cache.lock);
    // The whole cache is dropped rather than single entries: with 49,990 answers held and 20
    // computed, 50,010 exceeds the limit, and only the 20 new ones remain. The answers of this
    // call are copies, so clearing does not touch them.
    if (cache.answers.size() + computed.size() > candidateCacheLimit) cache.answers.clear();
    for (std::size_t index : computed) cache.answers[names[index]] = answers[index];
  }
  return answers;
}

std::size_t candidateCacheCount() {
  auto& cache = candidateCache();
  std::lock_guard guard(cache.lock);
  return cache.answers.size();
}

bool candidateCacheHolds(const ListedName& name) {
  auto& cache = candidateCache();
  std::lock_guard guard(cache.lock);
  return cache.answers.contains(name);
}

void emptyCandidateCache() {
  auto& cache = candidateCache();
  std::lock_guard guard(cache.lock);
  cache.answers.clear();
}

}  // namespace SidecarStem
}  // namespace Vorell
