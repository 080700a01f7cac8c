// Captures what a stream (std::cerr, std::cout) receives while in scope.

#ifndef SUPPORT_STREAM_CAPTURE_H_
#define SUPPORT_STREAM_CAPTURE_H_

#include <ostream>
#include <sstream>
#include <string>

// Swaps the stream's buffer for its own on construction and puts the old one back on destruction,
// so nested captures must end in reverse order.
class StreamCapture {
 public:
  explicit StreamCapture(std::ostream& stream) : stream_(stream), saved_(stream.rdbuf(buffer_.rdbuf())) {}
  ~StreamCapture() { stream_.rdbuf(saved_); }
  StreamCapture(const StreamCapture&) = delete;
  StreamCapture& operator=(const StreamCapture&) = delete;

  std::string text() const { return buffer_.str(); }

 private:
  std::ostream& stream_;
  // Must stay declared before saved_, whose initializer already uses it.
  std::ostringstream buffer_;
  std::streambuf* saved_;
};

#endif  // SUPPORT_STREAM_CAPTURE_H_
