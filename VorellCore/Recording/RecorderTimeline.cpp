#include "VorellCore/Recording/RecorderTimeline.h"

#include <algorithm>
#include <cmath>

namespace Vorell {
namespace {

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;

// Seconds as whole nanoseconds; none for a time that is not a number or does not fit.
std::optional<std::int64_t> toNanoseconds(double seconds) {
  if (!(std::fabs(seconds) < 9.0e9)) return std::nullopt;
  return std::llround(seconds * 1e9);
}

// a × b ÷ c rounded to the nearest, halves away from zero, for c > 0 and a × (c − 1) in range.
std::int64_t scaled(std::int64_t value, std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t whole = value / denominator;
  const std::int64_t rest = value % denominator;
  const std::int64_t part = rest * numerator;
  const std::int64_t rounded =
      part >= 0 ? (part + denominator / 2) / denominator : (part - denominator / 2) / denominator;
  return whole * numerator + rounded;
}

}  // namespace

std::int64_t RecorderTimeline::ticks(std::int64_t nanoseconds, std::int64_t ticksPerSecond) {
  return scaled(nanoseconds, ticksPerSecond, nanosecondsPerSecond);
}

std::int64_t RecorderTimeline::nanoseconds(std::int64_t ticks, std::int64_t ticksPerSecond) {
  return scaled(ticks, nanosecondsPerSecond, ticksPerSecond);
}

bool RecorderTimeline::sameFrame(const std::optional<QImage>& first, const std::optional<QImage>& second) {
  return first && second && first->cacheKey() == second->cacheKey();
}

void RecorderTimeline::screenSample(const QImage& frame, FrameStatus status, double hostSeconds) {
  if (!std::isfinite(hostSeconds)) return;
  // Not even as the picture held at the end.
  if (stoppedAt_ && hostSeconds >= *stoppedAt_) return;
  switch (status) {
    case FrameStatus::idle:
      // The screen did not change: the newest picture outside a pause goes in unless it is
      // already there, and a picture left standing goes again as a key frame once a second
      // has passed without one, so that the file gains a fragment every second.
      if (latestRecordable_ && !sameFrame(latestRecordable_, writtenFrame_)) {
        writeFrame(*latestRecordable_, hostSeconds);
      } else if (writtenFrame_ && keyFrameDue(hostSeconds)) {
        writeFrame(*writtenFrame_, hostSeconds);
      }
      return;
    case FrameStatus::complete:
      if (frame.isNull()) return;
      latestFrame_ = frame;
      if (timeline_.pausedSince && hostSeconds >= *timeline_.pausedSince) {
        changedWhilePaused_ = true;
      } else {
        latestRecordable_ = frame;
      }
      writeFrame(frame, hostSeconds);
      return;
    case FrameStatus::blank:
    case FrameStatus::suspended:
    case FrameStatus::started:
    case FrameStatus::stopped:
      return;
  }
}

void RecorderTimeline::soundSample(MovieTrack track, std::span<const float> samples, double hostSeconds, bool settled) {
  if (track == MovieTrack::screen || samples.empty() || !std::isfinite(hostSeconds)) return;
  writeSample(track, Sample{nullptr, samples}, hostSeconds, settled);
}

void RecorderTimeline::writeFrame(const QImage& frame, double hostSeconds) {
  writeSample(MovieTrack::screen, Sample{&frame, {}}, hostSeconds);
}

bool RecorderTimeline::keyFrameDue(double hostSeconds) const {
  const auto recorded = timeline_.recordedTime(hostSeconds);
  if (!lastKeyTicks_ || !recorded || !firstFrameTime_) return false;
  const auto movie = toNanoseconds(*recorded - *firstFrameTime_);
  if (!movie) return false;
  const auto perSecond = sink_.ticksPerSecond(MovieTrack::screen);
  return ticks(*movie, perSecond) - *lastKeyTicks_ >= std::llround(keyFrameSeconds * static_cast<double>(perSecond));
}

void RecorderTimeline::awaitSound(MovieTrack track) {
  if (track != MovieTrack::screen) awaited_[index(track)] = true;
}

void RecorderTimeline::stopAwaitingSound(MovieTrack track) {
  awaited_[index(track)] = false;
}

void RecorderTimeline::stopAt(double hostSeconds) {
  if (!std::isfinite(hostSeconds)) return;
  stoppedAt_ = stoppedAt_ ? std::min(*stoppedAt_, hostSeconds) : hostSeconds;
}

std::optional<double> RecorderTimeline::soundWait() const {
  if (!firstFrameTime_ || !firstOffered_) return std::nullopt;
  return *firstFrameTime_ - *firstOffered_;
}

bool RecorderTimeline::mayBegin(double recorded) {
  if (!firstOffered_) firstOffered_ = recorded;
  bool heard = true;
  for (const auto track : {MovieTrack::systemAudio, MovieTrack::microphone}) {
    const auto& since = soundSince_[index(track)];
    if (awaited_[index(track)] && sink_.hasTrack(track) && (!since || *since > recorded)) heard = false;
  }
  if (heard) return true;
  if (recorded - *firstOffered_ < soundWaitSeconds) return false;
  startedWithoutSound_ = true;
  return true;
}

void RecorderTimeline::keepEarlySound(MovieTrack track, std::span<const float> samples, double recorded, bool settled) {
  // Sound timed before its stream settled may lie far from its place; the movie never begins
  // before the stream settled, so that sound is not kept for it.
  if (!settled) return;
  auto& since = soundSince_[index(track)];
  if (!since) since = recorded;
  auto& pieces = early_[index(track)];
  pieces.push_back(EarlyPiece{{samples.begin(), samples.end()}, recorded});
  while (!pieces.empty() && pieces.front().recorded < recorded - earlySoundSeconds) pieces.pop_front();
}

void RecorderTimeline::appendSound(MovieTrack track, std::span<const float> samples, double movieSeconds) {
  if (movieSeconds < 0) {
    const auto channels = static_cast<std::size_t>(std::max(1, sink_.channels(track)));
    const double rate = static_cast<double>(sink_.ticksPerSecond(track));
    const auto skip = static_cast<std::size_t>(std::llround(-movieSeconds * rate)) * channels;
    if (skip >= samples.size()) return;
    samples = samples.subspan(skip);
    movieSeconds = 0;
  }
  if (const auto movie = toNanoseconds(movieSeconds)) appendSample(track, Sample{nullptr, samples}, *movie);
}

void RecorderTimeline::writeSample(MovieTrack track, const Sample& sample, double hostSeconds, bool settled) {
  if (!sink_.isWriting()) return;
  // Captured once Stop was asked for, however late the stop is handled.
  if (stoppedAt_ && hostSeconds >= *stoppedAt_) return;
  const auto recorded = timeline_.recordedTime(hostSeconds);
  if (!recorded) return;
  if (!firstFrameTime_) {
    // Sound before the first frame is not in the movie, but for what reaches past its start;
    // the first frame is the movie's time 0.
    if (track != MovieTrack::screen) {
      keepEarlySound(track, sample.sound, *recorded, settled);
      return;
    }
    if (!mayBegin(*recorded)) return;
    firstFrameTime_ = *recorded;
    appendSample(track, sample, 0);
    for (const auto sound : {MovieTrack::systemAudio, MovieTrack::microphone}) {
      for (const auto& piece : early_[index(sound)]) appendSound(sound, piece.samples, piece.recorded - *recorded);
      early_[index(sound)].clear();
    }
    return;
  }
  if (track != MovieTrack::screen) {
    appendSound(track, sample.sound, *recorded - *firstFrameTime_);
    return;
  }
  const auto movie = toNanoseconds(*recorded - *firstFrameTime_);
  if (!movie) return;
  appendSample(track, sample, *movie);
}

void RecorderTimeline::appendSample(MovieTrack track, const Sample& sample, std::int64_t movieNanoseconds) {
  if (!sink_.hasTrack(track) || movieNanoseconds < 0) return;
  if (!sink_.isReady(track)) {
    ++notReady_[index(track)];
    return;
  }
  const auto time = ticks(movieNanoseconds, sink_.ticksPerSecond(track));
  auto& last = lastTicks_[index(track)];
  if (last && time <= *last) return;
  const bool taken = track == MovieTrack::screen ? sample.frame && sink_.appendFrame(*sample.frame, time)
                                                 : sink_.appendSound(track, sample.sound, time);
  if (!taken) return;
  last = time;
  if (track != MovieTrack::screen) return;
  writtenFrame_ = *sample.frame;
  // As the writer decides its key frames.
  const auto keyTicks = std::llround(keyFrameSeconds * static_cast<double>(sink_.ticksPerSecond(track)));
  if (!lastKeyTicks_ || time - *lastKeyTicks_ >= keyTicks) lastKeyTicks_ = time;
}

void RecorderTimeline::applyPause(bool paused, double hostSeconds) {
  if (paused == timeline_.isPaused()) return;
  if (paused) {
    // The picture last seen before the pause lasts until the pause.
    if (latestRecordable_ && !sameFrame(latestRecordable_, writtenFrame_)) writeFrame(*latestRecordable_, hostSeconds);
    timeline_.pause(hostSeconds);
  } else {
    timeline_.resume(hostSeconds);
    // The video goes on from what the screen showed during the pause.
    if (changedWhilePaused_ && latestFrame_) {
      latestRecordable_ = latestFrame_;
      writeFrame(*latestFrame_, hostSeconds);
    }
  }
  changedWhilePaused_ = false;
}

std::optional<std::int64_t> RecorderTimeline::finishRecording(double hostSeconds) {
  if (!firstFrameTime_) return std::nullopt;
  if (stoppedAt_) hostSeconds = std::min(hostSeconds, *stoppedAt_);
  auto end = toNanoseconds(timeline_.elapsed(hostSeconds, 0) - *firstFrameTime_).value_or(0);
  end = std::max<std::int64_t>(end, 0);
  if (sink_.hasTrack(MovieTrack::screen)) {
    const auto perSecond = sink_.ticksPerSecond(MovieTrack::screen);
    const auto last = lastTicks_[index(MovieTrack::screen)];
    if (last && *last >= ticks(end, perSecond)) end = nanoseconds(*last, perSecond);
  }
  // The frame last seen is held until the end, so a still screen lasts until Stop.
  const auto& held = latestRecordable_ ? latestRecordable_ : writtenFrame_;
  if (held && sink_.isWriting()) appendSample(MovieTrack::screen, Sample{&*held, {}}, end);
  return end;
}

}  // namespace Vorell
