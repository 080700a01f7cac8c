// The image file's checksum, and the two ways its register is computed.
// udiCrc32 picks one by what the processor offers; both are declared here
// so that tests can hold each against the definition on any machine.
//
// Both compute the plain reflected CRC-32 register (0xEDB88320) carried on
// from `crc` over `size` bytes, with no complement on the way in or out.

#ifndef OUTPUT_UDI_CRC32_H_
#define OUTPUT_UDI_CRC32_H_

#include <cstddef>
#include <cstdint>

// The file's checksum: reflected CRC-32 (0xEDB88320) with the register
// started at 0xFFFFFFFF, each byte complemented on the way in and the
// register complemented after it, and no final XOR. "123456789" gives
// 0xD202D277.
uint32_t udiCrc32(const uint8_t* data, size_t size);

// Eight bytes a step through eight tables: any processor.
uint32_t crc32ByTables(uint32_t crc, const uint8_t* data, size_t size);

// Whether this build and processor can run crc32ByFolding.
bool crc32CanFold();

// 64 bytes a step by carry-less multiplication, the rest by the tables.
// REQUIRES: crc32CanFold().
uint32_t crc32ByFolding(uint32_t crc, const uint8_t* data, size_t size);

#endif  // OUTPUT_UDI_CRC32_H_
