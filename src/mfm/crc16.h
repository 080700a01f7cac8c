// CRC-16/CCITT-FALSE (polynomial 0x1021, MSB first, from 0xFFFF, no final
// XOR) as MFM records use it. "123456789" gives 0x29B1.

#ifndef MFM_CRC16_H_
#define MFM_CRC16_H_

#include <cstddef>
#include <cstdint>

// Builds the shared table on the first call; later calls do nothing.
// Must run before the first crcStep.
void buildCrcTable();

// The table entry for `index`. REQUIRES: buildCrcTable has run.
uint16_t crcTableEntry(uint8_t index);

// Advances `crc` by one byte. REQUIRES: buildCrcTable has run.
uint16_t crcStep(uint16_t crc, uint8_t byte);

// Advances `crc` by `n` bytes, as crcStep would one at a time but four at a
// time where it can. REQUIRES: buildCrcTable has run.
uint16_t crcUpdate(uint16_t crc, const uint8_t* bytes, size_t n);

#endif  // MFM_CRC16_H_
