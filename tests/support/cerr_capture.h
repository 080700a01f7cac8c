// Collects what the code under test writes to std::cerr while the object
// lives, for exact comparison of its messages.

#ifndef SUPPORT_CERR_CAPTURE_H_
#define SUPPORT_CERR_CAPTURE_H_

#include <iostream>
#include <sstream>
#include <string>

class CerrCapture {
 public:
  CerrCapture() : saved_(std::cerr.rdbuf(buffer_.rdbuf())) {}
  ~CerrCapture() { std::cerr.rdbuf(saved_); }
  CerrCapture(const CerrCapture&) = delete;
  CerrCapture& operator=(const CerrCapture&) = delete;

  std::string text() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* saved_;
};

#endif  // SUPPORT_CERR_CAPTURE_H_
