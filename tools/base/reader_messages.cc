/*
 * Keeps one stream pointer per thread, null standing for std::cerr. ReaderMessagesTo objects may
 * be nested, each putting back what it found.
 */
#include "base/reader_messages.h"

#include <iostream>

namespace brantor_tools {
namespace {

thread_local std::ostream* messages = nullptr;

}  // namespace

std::ostream& readerMessages() { return messages != nullptr ? *messages : std::cerr; }

ReaderMessagesTo::ReaderMessagesTo(std::ostream& into) : before_(messages) { messages = &into; }

ReaderMessagesTo::~ReaderMessagesTo() { messages = before_; }

}  // namespace brantor_tools
