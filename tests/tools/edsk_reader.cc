/*
 * Parses an EDSK image held in memory into cylinders, sides and tracks, stopping at the first
 * problem and returning its text. readEdsk walks the track size table, and readTrack decodes the
 * block at the running offset. A failure midway leaves the tracks already read in the output.
 */
#include "edsk_reader.h"

#include <cstring>

namespace brantor_tools::tool_tests {
namespace {

std::string readTrack(const std::vector<uint8_t>& file, size_t at, size_t length,
                      EdskTrack& out) {
  if (at + length > file.size()) return "a track block runs past the end";
  const uint8_t* block = &file[at];
  if (std::memcmp(block, "Track-Info\r\n", 12) != 0) return "no Track-Info at " + std::to_string(at);
  out.cylinder = block[0x10];
  out.side = block[0x11];
  out.sizeCode = block[0x14];
  const size_t count = block[0x15];
  // The sector list fills whole 256-byte units from 0x18 on.
  size_t data = (0x18 + 8 * count + 255) / 256 * 256;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* info = block + 0x18 + 8 * i;
    EdskSector s{info[0], info[1], info[2], info[3], info[4], info[5], {}};
    // Low byte first: 0x00, 0x02 gives 512, whatever size code the sector carries.
    const size_t bytes = info[6] | info[7] << 8;
    // Data starts past the sector list, so passing here on the first sector also proves the whole
    // list lies inside the block.
    if (data + bytes > length) return "sector data runs past its track block";
    s.data.assign(block + data, block + data + bytes);
    data += bytes;
    out.sectors.push_back(std::move(s));
  }
  return "";
}

}  // namespace

std::string readEdsk(const std::vector<uint8_t>& file, Edsk& out) {
  if (file.size() < 256 || std::memcmp(file.data(), "EXTENDED CPC DSK File\r\nDisk-Info\r\n", 34) != 0)
    return "no EDSK signature";
  out = Edsk{};
  out.cylinders = file[0x30];
  out.sides = file[0x31];
  size_t at = 256;
  for (size_t i = 0; i < size_t{out.cylinders} * out.sides; ++i) {
    const size_t length = size_t{file[0x34 + i]} * 256;
    // An unformatted track takes no file bytes, but its empty entry keeps later tracks at their
    // index.
    if (length == 0) {
      out.tracks.emplace_back();
      continue;
    }
    EdskTrack track;
    if (std::string problem = readTrack(file, at, length, track); !problem.empty()) return problem;
    out.tracks.emplace_back(std::move(track));
    at += length;
  }
  if (at != file.size()) return "the file does not end after the last track block";
  return "";
}

}  // namespace brantor_tools::tool_tests
