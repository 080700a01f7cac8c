// CRC-16/CCITT-FALSE as MFM controllers compute it over ID and data records:
// polynomial 0x1021, most significant bit first, register preset 0xFFFF.
#ifndef TOOLS_UDI_CRC16_H_
#define TOOLS_UDI_CRC16_H_

#include <cstddef>
#include <cstdint>

namespace brantor_tools {

inline constexpr uint16_t kCrc16Preset = 0xFFFF;

uint16_t crc16Step(uint16_t crc, uint8_t byte);
uint16_t crc16(const uint8_t* data, size_t size, uint16_t crc = kCrc16Preset);

// The CRC of a record as it lies on the disk: three A1 sync bytes, the mark,
// then the record's bytes (without the two CRC bytes).
uint16_t recordCrc(uint8_t mark, const uint8_t* body, size_t size);

}  // namespace brantor_tools

#endif  // TOOLS_UDI_CRC16_H_
