// CRC-16/CCITT-FALSE (polynomial 0x1021, MSB first, from 0xFFFF, no final
// XOR) as MFM records use it. "123456789" gives 0x29B1.

#ifndef MFM_CRC16_H_
#define MFM_CRC16_H_

#include <cstddef>
#include <cstdint>

// The tables are built at compile time, so every function here can be
// called at any time.

// The table entry for `index`: the CRC from 0 of that byte.
uint16_t crcTableEntry(uint8_t index);

// Advances `crc` by one byte.
uint16_t crcStep(uint16_t crc, uint8_t byte);

// Advances `crc` by `n` bytes, as crcStep would one at a time but four at a
// time where it can.
uint16_t crcUpdate(uint16_t crc, const uint8_t* bytes, size_t n);

#endif  // MFM_CRC16_H_
