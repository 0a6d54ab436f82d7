/*
 * Reads a movie back to tell what is in it: its tracks, packet times, pictures and sound. `open`
 * goes through the whole file once to fill the track list, which the other methods consult. Each
 * decoding method then opens the path afresh, so none depends on where another stopped, but the
 * file must still be there. `frameAt`, `eachFrame` and `soundBetween` share `decodeStream`, giving
 * it a callback that takes the decoder's frames and sets `past` to end the reading; `decodeToEnd`
 * has a loop of its own over all streams.
 */
#include "VorellPlatform/Media/MovieProbe.h"

#include "VorellPlatform/Media/FFmpegHandles.h"
#include "VorellPlatform/Media/FrameConversion.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace VorellPlatform {
namespace {

using FFmpeg::Codec;
using FFmpeg::errorText;
using FFmpeg::Frame;
using FFmpeg::Input;
using FFmpeg::Packet;

double seconds(std::int64_t time, AVRational base) {
  return static_cast<double>(time) * av_q2d(base);
}

// The time a frame stands at, from its best estimate.
std::optional<double> frameSeconds(const AVFrame* frame, AVRational base) {
  // The best estimate can have a value where the frame's own pts is missing. When neither is set
  // the result is empty, and callers must not take that for time 0.
  const auto time = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
  if (time == AV_NOPTS_VALUE) return std::nullopt;
  return seconds(time, base);
}

// Feeds one stream's packets to its decoder, and `take` its frames after each, until `take`
// says it is past what it wants or the stream ends.
void decodeStream(AVFormatContext* input, AVCodecContext* codec, std::size_t index, const bool& past,
                  const std::function<void()>& take) {
  // `past` is a reference to the caller's variable, so what `take` sets is seen at the next turn
  // of the loop. Unless it sets `past`, `take` must empty the decoder, or the next packet may be
  // refused. A read error ends the loop just as the end of the file does.
  Packet packet(av_packet_alloc());
  while (!past && av_read_frame(input, packet.get()) >= 0) {
    if (packet->stream_index == static_cast<int>(index)) {
      avcodec_send_packet(codec, packet.get());
      take();
    }
    av_packet_unref(packet.get());
  }
  if (!past) {
    // A null packet tells the decoder that the stream is over, so that it gives out the frames it
    // held back for reordering. Without it the last pictures would be missing.
    avcodec_send_packet(codec, nullptr);
    take();
  }
}

}  // namespace

// `tracks` has one entry for each stream in stream order, so a track's index is also its stream
// index, here and in an input opened later. `input` serves `readTracks` alone, which leaves it at
// its end.
struct MovieProbe::Private {
  std::filesystem::path path;
  Input input;
  std::vector<Track> tracks;

  std::variant<Input, std::string> openInput() const {
    AVFormatContext* raw = nullptr;
    int status = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    // A failed open has already freed the context, so there is nothing to hand on. The stream info
    // read next fills in parameters that the header may lack.
    if (status < 0) return errorText(status);
    Input opened(raw);
    status = avformat_find_stream_info(opened.get(), nullptr);
    if (status < 0) return errorText(status);
    return opened;
  }

  std::variant<Codec, std::string> decoderFor(const AVFormatContext* format, std::size_t index) const {
    Codec codec = FFmpeg::openDecoder(*format->streams[index], 1, false);
    if (!codec) return std::string("no decoder");
    return codec;
  }

  // The file opened afresh with a decoder for its first video track.
  struct VideoDecoder {
    Input input;
    Codec codec;
    std::size_t index = 0;
    AVRational base{};
  };
  // Empty when there is no video track, when the file no longer opens or when its stream has no
  // decoder.
  std::optional<VideoDecoder> videoDecoder() const {
    const auto track =
        std::find_if(tracks.begin(), tracks.end(), [](const Track& each) { return each.kind == Track::Kind::video; });
    if (track == tracks.end()) return std::nullopt;
    VideoDecoder decoder;
    decoder.index = static_cast<std::size_t>(track - tracks.begin());
    auto opened = openInput();
    if (!std::holds_alternative<Input>(opened)) return std::nullopt;
    decoder.input = std::move(std::get<Input>(opened));
    auto made = decoderFor(decoder.input.get(), decoder.index);
    if (!std::holds_alternative<Codec>(made)) return std::nullopt;
    decoder.codec = std::move(std::get<Codec>(made));
    decoder.base = decoder.input->streams[decoder.index]->time_base;
    return decoder;
  }

  void readTracks() {
    for (unsigned index = 0; index < input->nb_streams; ++index) {
      const auto* parameters = input->streams[index]->codecpar;
      Track track;
      track.kind = parameters->codec_type == AVMEDIA_TYPE_VIDEO   ? Track::Kind::video
                   : parameters->codec_type == AVMEDIA_TYPE_AUDIO ? Track::Kind::sound
                                                                  : Track::Kind::other;
      track.codec = avcodec_get_name(parameters->codec_id);
      if (const char* profile = avcodec_profile_name(parameters->codec_id, parameters->profile)) {
        track.profile = profile;
      }
      track.width = parameters->width;
      track.height = parameters->height;
      track.channels = parameters->ch_layout.nb_channels;
      track.sampleRate = parameters->sample_rate;
      // Infinity lets the first packet's time win the minimum below. A track whose packets carry
      // no pts keeps it until the end, where it is turned into 0.
      track.startSeconds = std::numeric_limits<double>::infinity();
      std::size_t size = 0;
      if (const auto* matrix = reinterpret_cast<const std::int32_t*>(
              av_stream_get_side_data(input->streams[index], AV_PKT_DATA_DISPLAYMATRIX, &size));
          matrix && size >= 9 * sizeof(std::int32_t)) {
        track.displayMatrix.emplace();
        std::copy(matrix, matrix + 9, track.displayMatrix->begin());
      }
      // FNV-1a's offset basis.
      track.packetDigest = 14695981039346656037ull;
      tracks.push_back(track);
    }
    // The packets say how far each track goes; a fragmented file's header does not.
    Packet packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
      auto& track = tracks[static_cast<std::size_t>(packet->stream_index)];
      const auto base = input->streams[packet->stream_index]->time_base;
      if (packet->pts != AV_NOPTS_VALUE) {
        const double start = seconds(packet->pts, base);
        track.startSeconds = std::min(track.startSeconds, start);
        // Minimum and maximum make the order of packets irrelevant: starts of 0, 2 and 1 s, each
        // lasting 1 s, give a track from 0 to 3.
        track.endSeconds = std::max(track.endSeconds, start + seconds(packet->duration, base));
        // Pushed in the order of the packets, which is decoding order: with reordered pictures
        // these times do not rise steadily, and the key frame times are not sorted either.
        if (track.kind == Track::Kind::video) track.frameSeconds.push_back(start);
        if (packet->flags & AV_PKT_FLAG_KEY && track.kind == Track::Kind::video) {
          track.keyFrameSeconds.push_back(start);
        }
      }
      ++track.packets;
      // The digest runs on from packet to packet, so it depends on a track's bytes and their
      // order, but not on times or on where one packet ends and the next begins.
      for (int at = 0; at < packet->size; ++at)
        track.packetDigest = (track.packetDigest ^ packet->data[at]) * 1099511628211ull;
      av_packet_unref(packet.get());
    }
    for (auto& track : tracks) {
      if (!std::isfinite(track.startSeconds)) track.startSeconds = 0;
    }
  }
};

MovieProbe::MovieProbe(std::unique_ptr<Private> d) : d_(std::move(d)) {}
MovieProbe::~MovieProbe() = default;
MovieProbe::MovieProbe(MovieProbe&&) noexcept = default;
MovieProbe& MovieProbe::operator=(MovieProbe&&) noexcept = default;

std::variant<MovieProbe, std::string> MovieProbe::open(const std::filesystem::path& path) {
  FFmpeg::quietLibraries();
  if (const auto& missing = FFmpeg::loadLibraries()) return *missing;
  auto d = std::make_unique<Private>();
  d->path = path;
  auto opened = d->openInput();
  if (auto* problem = std::get_if<std::string>(&opened)) return *problem;
  d->input = std::move(std::get<Input>(opened));
  d->readTracks();
  return MovieProbe(std::move(d));
}

const std::vector<MovieProbe::Track>& MovieProbe::tracks() const {
  return d_->tracks;
}

// Counts from 0 among the tracks of one kind: with video, sound, sound, asking for sound and 1
// gives index 2.
std::optional<std::size_t> MovieProbe::trackOf(Track::Kind kind, std::size_t n) const {
  for (std::size_t index = 0; index < d_->tracks.size(); ++index) {
    if (d_->tracks[index].kind != kind) continue;
    if (n == 0) return index;
    --n;
  }
  return std::nullopt;
}

// Decodes each stream that has a decoder and keeps going past damage: a refused packet or a failed
// frame adds to `errors`, while `stop` gets a text only when the file cannot be opened or reading
// ends before its end. What was decoded until then stays in the result.
MovieProbe::Decoding MovieProbe::decodeToEnd() {
  Decoding result;
  auto opened = d_->openInput();
  if (auto* problem = std::get_if<std::string>(&opened)) {
    result.stop = *problem;
    return result;
  }
  auto input = std::move(std::get<Input>(opened));
  const auto count = static_cast<std::size_t>(input->nb_streams);
  result.decoded.assign(count, 0);
  result.endSeconds.assign(count, 0);
  // An entry stays empty where no decoder could be opened; that stream's packets are read and
  // dropped, and its counts remain 0.
  std::vector<Codec> decoders(count);
  for (std::size_t index = 0; index < count; ++index) {
    auto made = d_->decoderFor(input.get(), index);
    if (auto* codec = std::get_if<Codec>(&made)) {
      decoders[index] = std::move(*codec);
      // A damaged picture is an error here, not a picture to conceal.
      decoders[index]->err_recognition = AV_EF_EXPLODE;
    }
  }
  Packet packet(av_packet_alloc());
  Frame frame(av_frame_alloc());
  const auto take = [&](std::size_t index) {
    auto* codec = decoders[index].get();
    for (;;) {
      const int status = avcodec_receive_frame(codec, frame.get());
      // Neither is a fault: the first means that the decoder wants another packet, the second that
      // it has been emptied after the null packet.
      if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
      if (status < 0) {
        ++result.errors;
        return;
      }
      const auto base = input->streams[index]->time_base;
      const bool sound = codec->codec_type == AVMEDIA_TYPE_AUDIO;
      // Sound counts samples per channel and the rest counts frames: a sound frame of 1024 samples
      // adds 1024, a picture adds 1.
      result.decoded[index] += sound ? frame->nb_samples : 1;
      if (const auto at = frameSeconds(frame.get(), base)) {
        // A sound frame's length follows from its samples, so 1024 at 48000 Hz last about 0.0213
        // s; a picture has only the duration its packet gave.
        const double length =
            sound ? static_cast<double>(frame->nb_samples) / frame->sample_rate : seconds(frame->pkt_duration, base);
        result.endSeconds[index] = std::max(result.endSeconds[index], *at + length);
      }
      av_frame_unref(frame.get());
    }
  };
  for (;;) {
    const int status = av_read_frame(input.get(), packet.get());
    if (status < 0) {
      if (status != AVERROR_EOF) result.stop = errorText(status);
      break;
    }
    const auto index = static_cast<std::size_t>(packet->stream_index);
    if (decoders[index]) {
      if (avcodec_send_packet(decoders[index].get(), packet.get()) < 0) ++result.errors;
      take(index);
    }
    av_packet_unref(packet.get());
  }
  for (std::size_t index = 0; index < count; ++index) {
    if (!decoders[index]) continue;
    avcodec_send_packet(decoders[index].get(), nullptr);
    take(index);
  }
  return result;
}

std::optional<QImage> MovieProbe::frameAt(double wanted) {
  auto decoder = d_->videoDecoder();
  if (!decoder) return std::nullopt;
  auto& input = decoder->input;
  auto& codec = decoder->codec;
  const auto index = decoder->index;
  const auto base = decoder->base;
  // Rounded down so that the seek does not aim past `wanted`: 0.1 s in a base of 1/24 is 2.4 and
  // becomes 2. Seeking backward then lands on a key frame, which decoding needs to start from.
  const auto target = static_cast<std::int64_t>(std::floor(wanted / av_q2d(base)));
  av_seek_frame(input.get(), static_cast<int>(index), target, AVSEEK_FLAG_BACKWARD);

  Frame frame(av_frame_alloc());
  Frame shown;
  bool past = false;
  const auto take = [&] {
    while (!past && avcodec_receive_frame(codec.get(), frame.get()) == 0) {
      const auto at = frameSeconds(frame.get(), base);
      // The small margin keeps a frame that starts exactly at `wanted` from counting as later
      // through rounding.
      if (at && *at > wanted + 1e-6) {
        past = true;
      } else {
        // The clone holds its own reference to the picture, which therefore outlives the unref
        // below and the reuse of `frame`.
        shown.reset(av_frame_clone(frame.get()));
      }
      av_frame_unref(frame.get());
    }
  };
  decodeStream(input.get(), codec.get(), index, past, take);
  if (!shown) return std::nullopt;
  return FrameConversion::toImage(*shown);
}

void MovieProbe::eachFrame(const std::function<bool(double seconds, const QImage& picture)>& visit) {
  auto decoder = d_->videoDecoder();
  if (!decoder) return;
  auto& input = decoder->input;
  auto& codec = decoder->codec;
  const auto index = decoder->index;
  const auto base = decoder->base;
  Frame frame(av_frame_alloc());
  bool past = false;
  const auto take = [&] {
    while (!past && avcodec_receive_frame(codec.get(), frame.get()) == 0) {
      const auto at = frameSeconds(frame.get(), base);
      // `visit` returns true to go on; its first false ends the decoding. A frame without a time
      // or one that cannot be converted is passed over without a call.
      if (auto picture = FrameConversion::toImage(*frame); at && picture) past = !visit(*at, *picture);
      av_frame_unref(frame.get());
    }
  };
  decodeStream(input.get(), codec.get(), index, past, take);
}

// Gives the track's sound mixed to one channel at the decoder's own rate. Once the decoder is open
// the result has its full length, and stretches for which nothing was decoded stay at 0. It is
// empty for a track that is not sound, an empty range, or a file or decoder that does not open.
std::vector<float> MovieProbe::soundBetween(std::size_t track, double startSeconds, double endSeconds) {
  std::vector<float> samples;
  if (track >= d_->tracks.size() || d_->tracks[track].kind != Track::Kind::sound || endSeconds <= startSeconds) {
    return samples;
  }
  auto opened = d_->openInput();
  if (!std::holds_alternative<Input>(opened)) return samples;
  auto input = std::move(std::get<Input>(opened));
  auto made = d_->decoderFor(input.get(), track);
  if (!std::holds_alternative<Codec>(made)) return samples;
  auto codec = std::move(std::get<Codec>(made));
  const auto base = input->streams[track]->time_base;
  const int rate = codec->sample_rate;
  // Samples are numbered from time 0 of the file: at 48000 Hz, 0.5 to 0.75 s is 24000 up to but
  // not including 36000, so 12000 samples.
  const auto first = static_cast<std::int64_t>(std::llround(startSeconds * rate));
  const auto last = static_cast<std::int64_t>(std::llround(endSeconds * rate));
  samples.assign(static_cast<std::size_t>(last - first), 0.0f);
  // Starts up to a second early, because the first frames a sound decoder gives after a seek may
  // lack what they need from the one before. That extra sound falls before `first` and is left out
  // below.
  av_seek_frame(input.get(), static_cast<int>(track),
                static_cast<std::int64_t>(std::floor(std::max(0.0, startSeconds - 1.0) / av_q2d(base))),
                AVSEEK_FLAG_BACKWARD);

  Frame frame(av_frame_alloc());
  bool past = false;
  const auto take = [&] {
    while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
      const auto at = frameSeconds(frame.get(), base);
      const int channels = frame->ch_layout.nb_channels;
      // Only planar float is mixed; a frame in another format leaves its stretch at 0.
      if (at && frame->format == AV_SAMPLE_FMT_FLTP && channels > 0) {
        const auto begin = static_cast<std::int64_t>(std::llround(*at * rate));
        for (int sample = 0; sample < frame->nb_samples; ++sample) {
          // Places each sample by its frame's time, not by how many came before, so a gap stays a
          // gap. With `begin` at 23552 and `first` at 24000, samples 0 to 447 are skipped and
          // sample 448 lands at 0.
          const auto position = begin + sample - first;
          if (position < 0 || position >= static_cast<std::int64_t>(samples.size())) continue;
          float sum = 0;
          for (int channel = 0; channel < channels; ++channel) {
            sum += reinterpret_cast<const float*>(frame->extended_data[channel])[sample];
          }
          // The mean, not the sum, keeps the mix within the channels' range: 0.5 and -0.25 give
          // 0.125.
          samples[static_cast<std::size_t>(position)] = sum / static_cast<float>(channels);
        }
        // Ends the reading once a frame reaches `last`; frames the decoder still holds are taken
        // first, and the range check drops what lies beyond.
        if (begin + frame->nb_samples >= last) past = true;
      }
      av_frame_unref(frame.get());
    }
  };
  decodeStream(input.get(), codec.get(), track, past, take);
  return samples;
}

}  // namespace VorellPlatform
