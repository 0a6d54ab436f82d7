/*
 * Translates finished English texts by exact lookup first and by templates second. The constructor
 * splits the translations into the two kinds and sorts the templates; `lookup` takes the first
 * template that matches, captures its values and puts them into the translation. Template answers,
 * misses included, are cached behind the lock.
 */
#include "VorellCore/Phrases/Phrasebook.h"

#include <algorithm>

namespace Vorell {
namespace {

// A value's marker: a percent sign and the value's number, counted from 1.
const QRegularExpression marker(QStringLiteral("%\\d+"));
constexpr std::size_t foundLimit = 2000;

qsizetype characterCount(const QString& text) {
  return text.toUcs4().size();
}

}  // namespace

Phrasebook::Phrasebook(const std::unordered_map<std::string, std::string>& translations) {
  std::vector<std::pair<QString, QString>> templates;
  for (const auto& [english, translation] : translations) {
    if (!marker.match(QString::fromStdString(english)).hasMatch()) {
      whole.emplace(english, translation);
    } else {
      templates.emplace_back(QString::fromStdString(english), QString::fromStdString(translation));
    }
  }
  std::sort(templates.begin(), templates.end(),
            [](const auto& a, const auto& b) { return templateOrder(a.first, b.first); });
  for (auto& [english, translation] : templates) {
    if (auto shape = compileTemplate(english)) patterns.push_back({std::move(*shape), std::move(translation)});
  }
}

// The weight is the template's length less one for each marker and one more: "Save %1 as %2"
// weighs 13 - 3 = 10 and goes before "Save %1" with 7 - 2 = 5, which would match the same texts.
// Equal weights fall back to text order, so the hash map's order never shows.
bool Phrasebook::templateOrder(const QString& a, const QString& b) {
  const auto weightA = characterCount(a) - (a.count(marker) + 1);
  const auto weightB = characterCount(b) - (b.count(marker) + 1);
  if (weightA != weightB) return weightA > weightB;
  return b < a;
}

// Each marker becomes a lazy group, and the anchors make the template cover the whole text. Values
// count by position: the first marker from the left yields value 1 whatever its own number.
std::optional<QRegularExpression> Phrasebook::compileTemplate(const QString& englishTemplate) {
  QStringList pieces;
  for (const auto& piece : englishTemplate.split(marker)) pieces.append(QRegularExpression::escape(piece));
  QRegularExpression shape(QStringLiteral("^") + pieces.join(QStringLiteral("(.*?)")) + QStringLiteral("$"),
                           QRegularExpression::DotMatchesEverythingOption);
  if (!shape.isValid()) return std::nullopt;
  return shape;
}

// Translations may reorder values: "%2: %1" with "a" and "b" gives "b: a". One pass over the
// translation leaves a "%1" inside a value as it is.
QString Phrasebook::fillTemplate(const QString& translation, const std::vector<QString>& values) {
  QString result;
  qsizetype from = 0;
  for (auto found = marker.globalMatch(translation); found.hasNext();) {
    const auto match = found.next();
    result += translation.mid(from, match.capturedStart() - from);
    // A number too long to read, or past the values, stands for no value at all.
    bool ok = false;
    const auto number = match.capturedView().mid(1).toULongLong(&ok);
    if (ok && number >= 1 && number <= values.size()) result += values[static_cast<std::size_t>(number - 1)];
    from = match.capturedEnd();
  }
  return result + translation.mid(from);
}

// `whole` is fixed after construction, so it is read without the lock.
std::optional<std::string> Phrasebook::lookup(const std::string& english) {
  if (auto entry = whole.find(english); entry != whole.end()) return entry->second;

  std::lock_guard guard(lock);
  if (auto cached = found.find(english); cached != found.end()) return cached->second;
  if (found.size() > foundLimit) found.clear();
  ++runs;
  const auto text = QString::fromStdString(english);
  for (const auto& pattern : patterns) {
    const auto match = pattern.shape.match(text);
    if (!match.hasMatch()) continue;
    std::vector<QString> values;
    for (int group = 1; group <= pattern.shape.captureCount(); ++group) values.push_back(match.captured(group));
    auto result = fillTemplate(pattern.translation, values).toStdString();
    found.emplace(english, result);
    return result;
  }
  found.emplace(english, std::nullopt);
  return std::nullopt;
}

std::size_t Phrasebook::templateRuns() {
  std::lock_guard guard(lock);
  return runs;
}

std::size_t Phrasebook::cachedAnswers() {
  std::lock_guard guard(lock);
  return found.size();
}

}  // namespace Vorell
