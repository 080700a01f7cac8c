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

// Advances `crc` by `n` bytes, as crcStep would one at a time, by the
// fastest of the ways below that the processor runs.
uint16_t crcUpdate(uint16_t crc, const uint8_t* bytes, size_t n);

// The ways crcUpdate may take, declared so that tests and benchmarks can
// hold each against crcStep on any machine. Each returns what crcUpdate does.

// Four bytes a step through four tables: any processor.
uint16_t crc16ByTables(uint16_t crc, const uint8_t* bytes, size_t n);

// Whether this build and processor can run crc16ByFolding.
bool crc16CanFold();

// 16 bytes a step by carry-less multiplication, what is left by the tables.
// REQUIRES: crc16CanFold().
uint16_t crc16ByFolding(uint16_t crc, const uint8_t* bytes, size_t n);

#endif  // MFM_CRC16_H_
