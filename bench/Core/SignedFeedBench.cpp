#include "tests/Support/BenchmarkGoal.h"
#include "VorellCore/Updates/SignedFeed.h"
#include "VorellCore/Updates/TrialFeed.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <variant>

namespace {

using namespace Vorell;

// A feed is read whole before the user sees an answer; the worst a signed feed under the size
// limit can hold must still be read in well under a second (one element of 60,000 attributes once
// took 18.7 s).
constexpr double feedReadGoalMilliseconds = 500.0;

enum class FeedShape { manyAttributes, deepNesting, longNotes };

// Feeds just under the size limit, in the shapes that cost a parser the most.
QByteArray hardFeed(FeedShape shape) {
  QByteArray channel;
  QByteArray nested;
  QByteArray notes;
  if (shape == FeedShape::manyAttributes) {
    for (int index = 0; index < 60'000; ++index) channel += " a" + QByteArray::number(index) + "=\"v\"";
  } else if (shape == FeedShape::deepNesting) {
    nested = QByteArray("<x>").repeated(100'000) + QByteArray("</x>").repeated(100'000);
  } else {
    notes = QByteArray("Faster captures &amp; fewer clicks. ").repeated(25'000);
  }
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel" + channel +
         "><item><title>2.1</title><pubDate>Mon, 02 Nov 2026 09:30:00 +0000</pubDate><version>310</version>"
         "<shortVersionString>2.1</shortVersionString><description>" +
         notes + "</description>" + nested +
         "<enclosure url=\"https://127.0.0.1/r.tar.gz\" length=\"64\" edSignature=\"" +
         QByteArray(64, '\x01').toBase64() + "\"/></item></channel></rss>\n";
}

void BM_SignedFeedRead(benchmark::State& state) {
  const auto shape = static_cast<FeedShape>(state.range(0));
  const QByteArray key(32, '\x07');
  const QByteArray feed = std::get<QByteArray>(TrialFeed::signedWithComment(hardFeed(shape), key));
  const QByteArray publicKey = QByteArray::fromBase64(TrialFeed::publicKeyText(key)->toLatin1());
  if (feed.size() > SignedFeed::sizeLimit) {
    state.SkipWithError("the feed is over the size limit");
    return;
  }
  bool readable = false;
  double slowest = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    const auto read = SignedFeed::read(feed, publicKey);
    slowest = std::max(slowest,
                       std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    readable = std::holds_alternative<SignedFeed::Release>(read);
    benchmark::DoNotOptimize(read);
  }
  state.counters["feedKiB"] = static_cast<double>(feed.size()) / 1024;
  state.counters["slowestMs"] = slowest;
  // Only the honest feed with long notes is a release; the other shapes are past the limits.
  if (readable != (shape == FeedShape::longNotes)) {
    state.SkipWithError("the feed was read as it should not be");
    return;
  }
  if (slowest > feedReadGoalMilliseconds) {
    VorellTest::missGoal(state, "a read took " + VorellTest::figure(slowest) + " ms");
  }
}
BENCHMARK(BM_SignedFeedRead)
    ->ArgName("shape")
    ->Arg(static_cast<int>(FeedShape::manyAttributes))
    ->Arg(static_cast<int>(FeedShape::deepNesting))
    ->Arg(static_cast<int>(FeedShape::longNotes))
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
