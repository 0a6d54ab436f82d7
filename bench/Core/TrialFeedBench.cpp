/*
 * Times filling a feed template from one release and then judges the mean time per render. The
 * release is built once before the clock starts, and the timed loop keeps only the size of its
 * last result. One more render after the clock has stopped supplies the text to check, and a wrong
 * text ends the run before the time is judged.
 */
#include "tests/Support/BenchmarkGoal.h"
#include "VorellCore/Updates/TrialFeed.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using namespace Vorell;

// Filling a feed entry is one step of making a release; it must stay well under a millisecond
// even with long notes full of characters to escape.
constexpr double renderGoalMilliseconds = 1.0;

const QString renderedTemplate = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel><title>Vorell</title>\n"
    "<item><title>Version {{VERSION}}</title><pubDate>{{DATE}}</pubDate><version>{{BUILD}}</version>"
    "<shortVersionString>{{VERSION}}</shortVersionString><minimumSystemVersion>{{MINIMUM_SYSTEM}}"
    "</minimumSystemVersion><description>{{NOTES}}</description>"
    "<enclosure url=\"{{ENCLOSURE}}\" length=\"{{LENGTH}}\" edSignature=\"{{SIGNATURE}}\"/></item>\n"
    "</channel></rss>\n");

TrialFeed::Item renderedRelease() {
  TrialFeed::Item item;
  item.version = QStringLiteral("2.1 <beta> & co");
  item.build = QStringLiteral("310");
  item.minimumSystemVersion = QStringLiteral("12");
  for (int line = 0; line < 200; ++line) {
    // The {{DATE}} in the notes looks like one of the template's own marks. The check below
    // expects it to come out untouched, so text that was filled in must not be filled a second
    // time.
    item.notes += QStringLiteral("- Captures of \"windows\" & <parts> keep {{DATE}} as it is, it's faster\n");
  }
  item.enclosure = QStringLiteral("https://vorell.app/releases/vorell-2.1.tar.gz?from=feed&kind=full");
  item.length = 157286400;
  item.edSignature = QString::fromLatin1(QByteArray(64, '\x5a').toBase64());
  item.published = QDateTime(QDate(2025, 3, 1), QTime(0, 0), QTimeZone::utc());
  return item;
}

void BM_TrialFeedRender(benchmark::State& state) {
  const TrialFeed::Item item = renderedRelease();
  qsizetype size = 0;
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const std::optional<QString> feed = TrialFeed::render(renderedTemplate, item);
    // A render that gives nothing counts as size 0, which cannot match the non-empty text checked
    // below.
    size = feed ? feed->size() : 0;
    benchmark::DoNotOptimize(feed);
  }
  const double perCall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count() /
                         static_cast<double>(state.iterations());
  state.counters["msPerRender"] = perCall;

  const std::optional<QString> feed = TrialFeed::render(renderedTemplate, item);
  // The test for no feed comes first because the later ones dereference it. The version is
  // expected twice, since the template names it in the title and in shortVersionString.
  if (!feed || size != feed->size() ||
      !feed->contains(QStringLiteral("<pubDate>Sat, 01 Mar 2025 00:00:00 +0000</pubDate>")) ||
      !feed->contains(QStringLiteral("&quot;windows&quot; &amp; &lt;parts&gt; keep {{DATE}}")) ||
      feed->count(QStringLiteral("2.1 &lt;beta&gt; &amp; co")) != 2) {
    state.SkipWithError("the feed was not filled as written");
    return;
  }
  if (perCall > renderGoalMilliseconds) {
    VorellTest::missGoal(state, "a render took " + std::to_string(perCall) + " ms");
  }
}
BENCHMARK(BM_TrialFeedRender)->Iterations(2000);

}  // namespace
