/*
 * Turns VRX bytes into records and back. Both parsers go through parseRecord, which checks the
 * sizes against the bytes left before it reads what they cover, and moves the offset on only when
 * the whole record fits. The view parser leaves the intervals in the file's bytes; the copying one
 * builds on it and gives each record its own.
 */
#include "capture/vrx_file.h"

#include <cassert>
#include <cstring>
#include <iostream>

#include "base/byte_order.h"
#include "base/tool_messages.h"

namespace brantor_tools {
namespace {

constexpr size_t kHeaderBytes = 11;

// Reads one record at `at`; advances `at` past it.
bool parseRecord(std::span<const uint8_t> file, size_t& at, VrxRecordView& record) {
  const size_t left = file.size() - at;
  if (left < kHeaderBytes || std::memcmp(&file[at], "VRX0", 4) != 0) {
    ToolLine() << "no VRX record header at offset " << at;
    return false;
  }
  record.sampleRate = readLe32(&file[at + 4]);
  record.track = file[at + 8];
  record.side = file[at + 9];
  const uint8_t revolutions = file[at + 10];
  // The lengths table holds one 32-bit number per revolution and one for the tail: 2 revolutions
  // make 4 * 2 + 4 = 12 bytes.
  const size_t lengthsBytes = 4u * revolutions + 4u;
  if (left < kHeaderBytes + lengthsBytes) {
    ToolLine() << "VRX record at offset " << at << " is cut short";
    return false;
  }
  // Summed in 64 bits: up to 256 lengths of 32 bits each could wrap a narrower total, which would
  // then pass the check below.
  uint64_t total = 0;
  for (uint8_t r = 0; r < revolutions; ++r) {
    record.revolutionLengths.push_back(readLe32(&file[at + kHeaderBytes + 4u * r]));
    total += record.revolutionLengths.back();
  }
  record.tailLength = readLe32(&file[at + kHeaderBytes + 4u * revolutions]);
  total += record.tailLength;
  const size_t dataAt = at + kHeaderBytes + lengthsBytes;
  if (total > file.size() - dataAt) {
    ToolLine() << "intervals of VRX record at offset " << at << " run past the end";
    return false;
  }
  record.intervals = file.subspan(dataAt, static_cast<size_t>(total));
  at = dataAt + static_cast<size_t>(total);
  return true;
}

}  // namespace

std::vector<uint8_t> encodeVrxRecord(const VrxRecord& record) {
  std::vector<uint8_t> out = {'V', 'R', 'X', '0'};
  appendLe32(out, record.sampleRate);
  out.push_back(record.track);
  out.push_back(record.side);
  out.push_back(static_cast<uint8_t>(record.flux.revolutionLengths.size()));
  for (uint32_t length : record.flux.revolutionLengths) appendLe32(out, length);
  appendLe32(out, record.flux.tailLength);
  out.insert(out.end(), record.flux.intervals.begin(), record.flux.intervals.end());
  return out;
}

bool parseVrxViews(std::span<const uint8_t> file, std::vector<VrxRecordView>& out,
                   VrxTail tail) {
  out.clear();
  size_t at = 0;
  while (at < file.size()) {
    // With kNothing a short piece goes on to parseRecord, which fails the file.
    if (tail == VrxTail::kShortPieceIgnored && file.size() - at < kHeaderBytes) break;
    // A fresh record each time, since parseRecord appends to revolutionLengths without clearing
    // it.
    VrxRecordView record;
    // On failure `out` keeps the records read before the bad one.
    if (!parseRecord(file, at, record)) return false;
    out.push_back(std::move(record));
  }
  return true;
}

bool parseVrx(std::span<const uint8_t> file, std::vector<VrxRecord>& out, VrxTail tail) {
  out.clear();
  // Parsed as views first, so a malformed record anywhere leaves `out` empty.
  std::vector<VrxRecordView> views;
  if (!parseVrxViews(file, views, tail)) return false;
  for (VrxRecordView& view : views) {
    VrxRecord record;
    record.sampleRate = view.sampleRate;
    record.track = view.track;
    record.side = view.side;
    record.flux.revolutionLengths = std::move(view.revolutionLengths);
    record.flux.tailLength = view.tailLength;
    record.flux.intervals.assign(view.intervals.begin(), view.intervals.end());
    out.push_back(std::move(record));
  }
  return true;
}

std::span<const uint8_t> stretchOf(const FluxCapture& flux, size_t index) {
  assert(index <= flux.revolutionLengths.size());
  size_t begin = 0;
  // With lengths 100 and 120, index 1 begins at 100, and index 2, the tail, at 220.
  for (size_t i = 0; i < index; ++i) begin += flux.revolutionLengths[i];
  const size_t length =
      index < flux.revolutionLengths.size() ? flux.revolutionLengths[index] : flux.tailLength;
  assert(begin + length <= flux.intervals.size());
  return std::span<const uint8_t>(flux.intervals).subspan(begin, length);
}

}  // namespace brantor_tools
