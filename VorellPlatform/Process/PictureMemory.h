#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace VorellPlatform {

class PagePreparation;

// Memory for one screen-sized picture, straight from the system and given back to it whole
// when it goes. It is asked for in huge pages where the system offers them, so
// that its first touch costs a few page faults instead of thousands, and its pages are
// made ready on other threads from the start, while the picture is still on its way.
class PictureMemory {
public:
  // None when the system refuses the memory.
  static std::unique_ptr<PictureMemory> make(std::size_t size);
  ~PictureMemory();
  PictureMemory(const PictureMemory&) = delete;
  PictureMemory& operator=(const PictureMemory&) = delete;

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

private:
  PictureMemory(void* mapping, std::size_t mappingSize, std::uint8_t* data, std::size_t size);

  void* mapping_;
  std::size_t mappingSize_;
  std::uint8_t* data_;
  std::size_t size_;
  std::unique_ptr<PagePreparation> preparation_;
};

}  // namespace VorellPlatform
