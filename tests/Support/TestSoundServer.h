#pragma once

#include "tests/Support/MovieSamples.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace VorellTest {

// The test session's sound server (a PulseAudio with one null output), driven from outside with
// `pactl` as its user would.
inline std::optional<QString> pactl(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("pactl"), arguments);
  if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    return std::nullopt;
  }
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

inline bool soundServerAnswers() {
  return pactl({QStringLiteral("info")}).has_value();
}

// Ends every stream that records from the server, as the server does when the device a stream
// records from goes and no other can take it (`pactl` has no word for this).
inline void endEveryRecordingStream() {
  pa_mainloop* loop = pa_mainloop_new();
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Vorell tests");
  struct Progress {
    std::vector<std::uint32_t> streams;
    bool listed = false;
    int ending = 0;
  } progress;
  const auto turnUntil = [&](const std::function<bool()>& done) {
    while (!done() && PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) pa_mainloop_iterate(loop, 1, nullptr);
  };
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    turnUntil([&] { return pa_context_get_state(context) == PA_CONTEXT_READY; });
    pa_operation_unref(pa_context_get_source_output_info_list(
        context,
        [](pa_context*, const pa_source_output_info* info, int last, void* given) {
          auto* progress = static_cast<Progress*>(given);
          if (info) progress->streams.push_back(info->index);
          if (last) progress->listed = true;
        },
        &progress));
    turnUntil([&] { return progress.listed; });
    for (const auto stream : progress.streams) {
      ++progress.ending;
      pa_operation_unref(pa_context_kill_source_output(
          context, stream, [](pa_context*, int, void* given) { --static_cast<Progress*>(given)->ending; }, &progress));
    }
    turnUntil([&] { return progress.ending == 0; });
  }
  pa_context_disconnect(context);
  pa_context_unref(context);
  pa_mainloop_free(loop);
}

// A module loaded for a test and unloaded when it ends, unless unloaded before.
class LoadedModule {
public:
  explicit LoadedModule(const QStringList& arguments) {
    if (auto index = pactl(QStringList{QStringLiteral("load-module")} + arguments)) index_ = *index;
  }
  ~LoadedModule() { unload(); }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  bool loaded() const { return !index_.isEmpty(); }
  void unload() {
    if (!loaded()) return;
    pactl({QStringLiteral("unload-module"), index_});
    index_.clear();
  }

private:
  QString index_;
};

// The server's default input or output set for a test and set back when it ends.
class DefaultDevice {
public:
  enum class Kind { source, sink };
  DefaultDevice(Kind kind, const QString& name) : kind_(kind) {
    if (auto info = pactl({QStringLiteral("info")})) {
      const QString label =
          kind == Kind::source ? QStringLiteral("Default Source: ") : QStringLiteral("Default Sink: ");
      for (const auto& line : info->split(QLatin1Char('\n'))) {
        if (line.startsWith(label)) before_ = line.mid(label.size()).trimmed();
      }
    }
    set(name);
  }
  ~DefaultDevice() {
    if (!before_.isEmpty()) set(before_);
  }
  DefaultDevice(const DefaultDevice&) = delete;
  DefaultDevice& operator=(const DefaultDevice&) = delete;

private:
  void set(const QString& name) {
    pactl({kind_ == Kind::source ? QStringLiteral("set-default-source") : QStringLiteral("set-default-sink"), name});
  }

  Kind kind_;
  QString before_;
};

// A sine tone played into the default output from a thread of its own while the object lives.
class PlayedTone {
public:
  // Into the default output, or the named one.
  explicit PlayedTone(double frequency, double strength = 0.5, std::string sink = {}) {
    thread_ = std::thread([this, frequency, strength, sink = std::move(sink)] {
      const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 48'000, 1};
      int error = 0;
      pa_simple* stream = pa_simple_new(nullptr, "Vorell tests", PA_STREAM_PLAYBACK,
                                        sink.empty() ? nullptr : sink.c_str(), "Tone", &spec, nullptr, nullptr, &error);
      if (!stream) return;
      playing_ = true;
      std::vector<float> piece(480);
      for (std::int64_t sample = 0; !stopping_; sample += static_cast<std::int64_t>(piece.size())) {
        for (std::size_t index = 0; index < piece.size(); ++index) {
          const double at = static_cast<double>(sample + static_cast<std::int64_t>(index)) / spec.rate;
          piece[index] = static_cast<float>(strength * std::sin(2 * std::numbers::pi * frequency * at));
        }
        if (pa_simple_write(stream, piece.data(), piece.size() * sizeof(float), &error) < 0) break;
      }
      pa_simple_free(stream);
    });
  }
  ~PlayedTone() {
    stopping_ = true;
    thread_.join();
  }
  PlayedTone(const PlayedTone&) = delete;
  PlayedTone& operator=(const PlayedTone&) = delete;

  bool playing() const { return playing_; }

private:
  std::atomic<bool> stopping_ = false;
  std::atomic<bool> playing_ = false;
  std::thread thread_;
};

// Whether a source of the server hears the tone: listens until a tenth of a second holds it,
// for at most twenty seconds of its sound. A tone's stream is made at once, but the server may
// mix it in a second and more later on a busy machine.
inline bool hears(const char* source, double frequency) {
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 48'000, 1};
  int error = 0;
  pa_simple* stream =
      pa_simple_new(nullptr, "Vorell tests", PA_STREAM_RECORD, source, "Listening", &spec, nullptr, nullptr, &error);
  if (!stream) return false;
  std::vector<float> tenth(spec.rate / 10);
  bool heard = false;
  for (int read = 0; read < 200 && !heard; ++read) {
    if (pa_simple_read(stream, tenth.data(), tenth.size() * sizeof(float), &error) < 0) break;
    heard = toneShare(tenth, frequency) > 0.5 && loudness(tenth) > 0.1;
  }
  pa_simple_free(stream);
  return heard;
}

// A tone played into the computer's sound (440 Hz) and another into a microphone (523 Hz) that
// hands its sound over as it is heard, as a sound card's does: a source of one channel over a
// silent output's monitor. Ready once the output's monitor and the microphone hear their tones.
class TonesPlaying {
public:
  TonesPlaying() {
    ready_ = heard_.loaded() && microphone_.loaded() && hears("@DEFAULT_MONITOR@", 440) &&
             hears("vorell_test_microphone", 523);
  }
  bool ready() const { return ready_; }
  // As a microphone pulled out: its device goes from the server.
  void unplugMicrophone() { microphone_.unload(); }

private:
  LoadedModule heard_{{QStringLiteral("module-null-sink"), QStringLiteral("sink_name=vorell_test_heard")}};
  LoadedModule microphone_{{QStringLiteral("module-remap-source"), QStringLiteral("source_name=vorell_test_microphone"),
                            QStringLiteral("master=vorell_test_heard.monitor"), QStringLiteral("channels=1"),
                            QStringLiteral("channel_map=mono"), QStringLiteral("master_channel_map=front-left"),
                            QStringLiteral("remix=no")}};
  DefaultDevice input_{DefaultDevice::Kind::source, QStringLiteral("vorell_test_microphone")};
  PlayedTone computerTone_{440};
  PlayedTone microphoneTone_{523, 0.5, "vorell_test_heard"};
  bool ready_ = false;
};

}  // namespace VorellTest
