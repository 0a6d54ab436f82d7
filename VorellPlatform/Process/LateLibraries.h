#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace VorellPlatform {

// Libraries that most runs never use (FFmpeg with its codecs, Tesseract with what it brings)
// hold megabytes resident from the start when linked: they are opened when first called
// instead. Safe from any thread.
class LateLibraries {
public:
  // `names` in the order they are opened; `neededFor` ends the message of a failure, for
  // example "videos and recordings need FFmpeg's libraries installed".
  LateLibraries(std::vector<std::string> names, std::string neededFor);

  // Opens the libraries once; none when they are there, otherwise why not, naming the library
  // that is missing (also logged).
  const std::optional<std::string>& load();
  // Whether the first of them is in the process, opened by anyone.
  bool isLoaded() const;
  // The function of that name in them. Without the libraries the program cannot go on: it
  // logs why and stops, instead of failing later at an unknown place.
  void* function(const char* name);

private:
  std::vector<std::string> names_;
  std::string neededFor_;
  std::once_flag opened_;
  std::vector<void*> handles_;
  std::optional<std::string> failure_;
};

// A function of a late library under its own name: `LateFunction<resolve, decltype(::f)> f{"f"}`
// binds to the library's f at its first call.
template <void* (*resolve)(const char*), class Signature>
class LateFunction;

template <void* (*resolve)(const char*), class Result, class... Arguments>
class LateFunction<resolve, Result(Arguments...)> {
public:
  explicit constexpr LateFunction(const char* name) : name_(name) {}

  Result operator()(Arguments... arguments) const {
    auto* bound = bound_.load(std::memory_order_acquire);
    if (!bound) {
      bound = reinterpret_cast<Result (*)(Arguments...)>(resolve(name_));
      bound_.store(bound, std::memory_order_release);
    }
    return bound(arguments...);
  }

private:
  const char* name_;
  mutable std::atomic<Result (*)(Arguments...)> bound_{nullptr};
};

// GCC's headers declare some C functions noexcept (OpenMP's among them).
template <void* (*resolve)(const char*), class Result, class... Arguments>
class LateFunction<resolve, Result(Arguments...) noexcept> : public LateFunction<resolve, Result(Arguments...)> {
public:
  using LateFunction<resolve, Result(Arguments...)>::LateFunction;
};

}  // namespace VorellPlatform
