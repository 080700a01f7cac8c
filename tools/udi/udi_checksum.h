// The two checksums found at the end of UDI files.
//
// Both are the reflected CRC-32 (polynomial 0xEDB88320) with the register
// complemented around each byte and no final XOR. They differ in the register:
// brantor keeps it unsigned, so right shifts bring in zeros; the format's
// reference code keeps it in a signed 32-bit integer, so right shifts copy
// bit 31. Readers built from the reference code accept only the latter.
#ifndef TOOLS_UDI_UDI_CHECKSUM_H_
#define TOOLS_UDI_UDI_CHECKSUM_H_

#include <cstddef>
#include <cstdint>

namespace brantor_tools {

enum class UdiChecksum { kBrantor, kReference };

uint32_t udiChecksum(const uint8_t* data, size_t size, UdiChecksum variant);

const char* checksumName(UdiChecksum variant);

}  // namespace brantor_tools

#endif  // TOOLS_UDI_UDI_CHECKSUM_H_
