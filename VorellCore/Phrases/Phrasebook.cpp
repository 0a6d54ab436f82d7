#include "VorellCore/Phrases/Phrasebook.h"

#include <algorithm>

namespace Vorell {
namespace {

const QString placeholder = QStringLiteral("%@");
constexpr std::size_t foundLimit = 2000;

qsizetype characterCount(const QString& text) {
  return text.toUcs4().size();
}

// Reads "N$@" after a percent sign: the positional marker's number and its length.
std::optional<std::pair<long long, qsizetype>> positionalMarker(QStringView after) {
  const auto dollar = after.indexOf(QLatin1Char('$'));
  if (dollar <= 0 || after.mid(dollar + 1).left(1) != QLatin1String("@")) return std::nullopt;
  const auto digits = after.left(dollar);
  qsizetype start = (digits.front() == QLatin1Char('+') || digits.front() == QLatin1Char('-')) ? 1 : 0;
  if (start == digits.size()) return std::nullopt;
  for (auto index = start; index < digits.size(); ++index) {
    if (digits[index] < QLatin1Char('0') || digits[index] > QLatin1Char('9')) return std::nullopt;
  }
  bool ok = false;
  const auto number = digits.toString().toLongLong(&ok);
  // A number too long to read stands for no value at all.
  return std::pair{ok ? number : 0LL, dollar + 2};
}

}  // namespace

Phrasebook::Phrasebook(const std::unordered_map<std::string, std::string>& translations) {
  std::vector<std::pair<QString, QString>> templates;
  for (const auto& [english, translation] : translations) {
    if (english.find("%@") == std::string::npos) {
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

bool Phrasebook::templateOrder(const QString& a, const QString& b) {
  const auto weightA = characterCount(a) - (a.count(placeholder) + 1);
  const auto weightB = characterCount(b) - (b.count(placeholder) + 1);
  if (weightA != weightB) return weightA > weightB;
  return b < a;
}

std::optional<QRegularExpression> Phrasebook::compileTemplate(const QString& englishTemplate) {
  QStringList pieces;
  for (const auto& piece : englishTemplate.split(placeholder)) pieces.append(QRegularExpression::escape(piece));
  QRegularExpression shape(QStringLiteral("^") + pieces.join(QStringLiteral("(.*?)")) + QStringLiteral("$"),
                           QRegularExpression::DotMatchesEverythingOption);
  if (!shape.isValid()) return std::nullopt;
  return shape;
}

QString Phrasebook::fillTemplate(const QString& translation, const std::vector<QString>& values) {
  const auto valueAt = [&](long long number) {
    return (number >= 1 && number <= static_cast<long long>(values.size())) ? values[static_cast<size_t>(number - 1)]
                                                                            : QString();
  };
  QString result;
  QStringView rest(translation);
  long long sequential = 1;
  while (true) {
    const auto percent = rest.indexOf(QLatin1Char('%'));
    if (percent < 0) {
      result += rest;
      return result;
    }
    result += rest.left(percent);
    const auto after = rest.mid(percent + 1);
    if (after.startsWith(QLatin1Char('@'))) {
      result += valueAt(sequential++);
      rest = after.mid(1);
    } else if (auto marker = positionalMarker(after)) {
      result += valueAt(marker->first);
      rest = after.mid(marker->second);
    } else {
      result += QLatin1Char('%');
      rest = after;
    }
  }
}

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
