#pragma once

#include <QImage>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace VorellPlatform {

// What a movie file holds, read back with the libraries that play it: its tracks in the
// file's order, how far each goes, and its pictures and sound at given times.
class MovieProbe {
public:
  struct Track {
    enum class Kind { video, sound, other };
    Kind kind = Kind::other;
    std::string codec;    // "h264", "aac"
    std::string profile;  // "High", "LC"
    int width = 0;
    int height = 0;
    int channels = 0;
    int sampleRate = 0;
    // From the first packet's time to the last packet's end, as the packets say.
    double startSeconds = 0;
    double endSeconds = 0;
    std::int64_t packets = 0;
    // The times of the packets that start a key frame.
    std::vector<double> keyFrameSeconds;
    // A digest of every packet's bytes in order: equal for tracks of the same packets.
    std::uint64_t packetDigest = 0;
    // How the picture is turned for showing, as the file stores it.
    std::optional<std::array<std::int32_t, 9>> displayMatrix;
  };

  // Reading every packet to the end and decoding it.
  struct Decoding {
    // Per track: frames (or sound samples) decoded, and the end of the last one in seconds.
    std::vector<std::int64_t> decoded;
    std::vector<double> endSeconds;
    int errors = 0;
    // Why reading stopped: empty at the file's end, else the library's words.
    std::string stop;
  };

  // The file's error text when it cannot be opened as a movie.
  static std::variant<MovieProbe, std::string> open(const std::filesystem::path& path);
  ~MovieProbe();
  MovieProbe(MovieProbe&&) noexcept;
  MovieProbe& operator=(MovieProbe&&) noexcept;

  const std::vector<Track>& tracks() const;
  // The index of the n-th track of a kind, counting from 0.
  std::optional<std::size_t> trackOf(Track::Kind kind, std::size_t n = 0) const;

  Decoding decodeToEnd();
  // The picture on show at a time: the last frame at or before it, as 32-bit RGB.
  std::optional<QImage> frameAt(double seconds);
  // A sound track between two times, its channels averaged, one value per sample.
  std::vector<float> soundBetween(std::size_t track, double startSeconds, double endSeconds);

private:
  struct Private;
  explicit MovieProbe(std::unique_ptr<Private> d);
  std::unique_ptr<Private> d_;
};

}  // namespace VorellPlatform
