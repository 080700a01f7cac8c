// Where the file readers' messages go: std::cerr, unless the thread that
// reads has sent them elsewhere. A tool that reads on several threads at
// once holds each thread's messages back this way and prints them in the
// input's order; swapping std::cerr's buffer would send every thread's
// there.
#ifndef TOOLS_BASE_READER_MESSAGES_H_
#define TOOLS_BASE_READER_MESSAGES_H_

#include <ostream>

namespace brantor_tools {

std::ostream& readerMessages();

// Sends this thread's reader messages to `into` while it lives.
class ReaderMessagesTo {
 public:
  explicit ReaderMessagesTo(std::ostream& into);
  ~ReaderMessagesTo();
  ReaderMessagesTo(const ReaderMessagesTo&) = delete;
  ReaderMessagesTo& operator=(const ReaderMessagesTo&) = delete;

 private:
  std::ostream* const before_;
};

}  // namespace brantor_tools

#endif  // TOOLS_BASE_READER_MESSAGES_H_
