// Structured values taken one after another from a fuzz input; once the
// input is used up every read gives zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace fuzz {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

  bool empty() const { return next_ >= data_.size(); }
  std::size_t remaining() const { return empty() ? 0 : data_.size() - next_; }

  std::uint8_t byte() { return empty() ? 0 : data_[next_++]; }
  bool flag() { return (byte() & 1) != 0; }
  std::uint16_t u16() {
    const std::uint8_t low = byte();
    return static_cast<std::uint16_t>(low | byte() << 8);
  }
  std::uint32_t u32() {
    const std::uint32_t low = u16();
    return low | std::uint32_t{u16()} << 16;
  }

  // A 16-bit argument: mostly near the edges of the ranges the operations
  // check (-4 … 35 and a few landmarks), sometimes any value at all.
  std::int16_t argument() {
    static constexpr std::int16_t kLandmarks[] = {-32768, -256, -1, 0,   1,   24,    25,    26,
                                                  79,     80,   81, 255, 256, 32750, 32751, 32767};
    const std::uint8_t choice = byte();
    if (choice < 160) return static_cast<std::int16_t>(choice % 40 - 4);
    if (choice < 224) return kLandmarks[choice % std::size(kLandmarks)];
    return static_cast<std::int16_t>(u16());
  }

  // The next n bytes (fewer at the end of the input).
  std::span<const std::uint8_t> bytes(std::size_t n) {
    if (n > remaining()) n = remaining();
    const auto piece = data_.subspan(next_, n);
    next_ += n;
    return piece;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t next_ = 0;
};

}  // namespace fuzz
