// The interval bytes of one FluxTrack: an array of its own, or a view of
// the capture file mapped into memory. A view keeps the mapping alive, so
// the bytes stay valid for as long as any FluxTrack refers to them, and a
// capture is never copied to be decoded. Either way the bytes are read only.

#ifndef INPUT_FLUX_INTERVALS_H_
#define INPUT_FLUX_INTERVALS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class FluxIntervals {
 public:
  FluxIntervals() = default;

  // Owns `bytes`.
  FluxIntervals(std::vector<uint8_t> bytes)  // NOLINT: implicit, like the array it holds
      : FluxIntervals(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))) {}
  FluxIntervals(std::initializer_list<uint8_t> bytes)
      : FluxIntervals(std::vector<uint8_t>(bytes)) {}

  // `size` bytes at `data`, which `owner` keeps valid.
  FluxIntervals(std::shared_ptr<const void> owner, const uint8_t* data, size_t size)
      : owner_(std::move(owner)), data_(data), size_(size) {}

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  uint8_t operator[](size_t i) const { return data_[i]; }

  friend bool operator==(const FluxIntervals& a, const FluxIntervals& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  explicit FluxIntervals(std::shared_ptr<const std::vector<uint8_t>> bytes)
      : owner_(bytes), data_(bytes->data()), size_(bytes->size()) {}

  std::shared_ptr<const void> owner_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

#endif  // INPUT_FLUX_INTERVALS_H_
