#include "VorellCore/Updates/SignedFeed.h"
#include "VorellCore/Updates/TrialFeed.h"
#include "tests/Fuzz/ReadPeak.h"

#include <openssl/rand.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <variant>

// A feed is parsed only once its signature holds, so each input is read twice: as it is (the
// signature comment's own reading) and signed with a key made for this run, which brings the
// bytes to the XML reader. No crash, no hang, and a read that holds at most ten times the feed.
namespace {

QByteArray privateKey;
QByteArray publicKey;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  privateKey.resize(32);
  if (RAND_bytes(reinterpret_cast<unsigned char*>(privateKey.data()), 32) != 1) std::abort();
  const auto text = Vorell::TrialFeed::publicKeyText(privateKey);
  if (!text) std::abort();
  publicKey = QByteArray::fromBase64(text->toLatin1());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  {
    const VorellFuzz::ReadPeak peak;
    const auto read = Vorell::SignedFeed::read(bytes, publicKey);
    VorellFuzz::requireWithin(peak.bytes(), size, 10);
    // Bytes nobody signed are never taken.
    if (std::holds_alternative<Vorell::SignedFeed::Release>(read)) std::abort();
  }
  const auto signedFeed = Vorell::TrialFeed::signedWithComment(QByteArray(bytes), privateKey);
  const auto* feed = std::get_if<QByteArray>(&signedFeed);
  if (!feed) std::abort();
  const VorellFuzz::ReadPeak peak;
  const auto read = Vorell::SignedFeed::read(*feed, publicKey);
  VorellFuzz::requireWithin(peak.bytes(), static_cast<std::size_t>(feed->size()), 10);
  // Within the size limit, signed bytes always reach the reader.
  if (feed->size() <= Vorell::SignedFeed::sizeLimit && std::get_if<Vorell::SignedFeed::Refusal>(&read) &&
      std::get<Vorell::SignedFeed::Refusal>(read) == Vorell::SignedFeed::Refusal::notSigned) {
    std::fprintf(stderr, "a feed signed with the key was refused as not signed\n");
    std::abort();
  }
  return 0;
}
