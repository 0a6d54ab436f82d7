#pragma once

#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vorell {

// Turns finished English texts into one language: whole texts by exact lookup, texts with
// values by matching English templates whose values stand as "%1", "%2" and so on.
class Phrasebook {
public:
  explicit Phrasebook(const std::unordered_map<std::string, std::string>& translations);

  std::optional<std::string> lookup(const std::string& english);

  // True when template a is tried before template b: more fixed text first.
  static bool templateOrder(const QString& a, const QString& b);
  static std::optional<QRegularExpression> compileTemplate(const QString& englishTemplate);
  static QString fillTemplate(const QString& translation, const std::vector<QString>& values);

  // How many texts have been matched against the templates, and how many answers are cached.
  std::size_t templateRuns();
  std::size_t cachedAnswers();

private:
  struct Pattern {
    QRegularExpression shape;
    QString translation;
  };

  std::unordered_map<std::string, std::string> whole;
  std::vector<Pattern> patterns;
  std::unordered_map<std::string, std::optional<std::string>> found;
  std::mutex lock;
  std::size_t runs = 0;
};

}  // namespace Vorell
