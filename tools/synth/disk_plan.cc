/*
 * Turns fault options and a raw sector image into the sectors each track side carries. Addresses
 * are parsed from text, checkFaults holds them against the layout and the capture's length, and
 * planTrackSide then looks them up sector by sector. The planning itself reports nothing, so a
 * fault naming a sector the side lacks would simply have no effect; hence the check comes first.
 * Made-up bytes are keyed by the seed and the sector's address, not by the order in which sides
 * are planned.
 */
#include "synth/disk_plan.h"

#include <algorithm>
#include <charconv>
#include <iostream>

#include "base/tool_messages.h"
#include "synth/prng.h"

namespace brantor_tools {
namespace {

// Reads exactly `count` numbers parted by colons: "1:0:0x41" gives 1, 0 and 65. Signs, spaces,
// overflow and trailing text all fail. Fields before the bad one are already written by then, so
// callers read into an array of their own.
bool readFields(const std::string& text, uint32_t* fields, int count) {
  const char* p = text.data();
  const char* end = p + text.size();
  for (int i = 0; i < count; ++i) {
    if (i > 0 && (p == end || *p++ != ':')) return false;
    // Sector numbers may be written as a format numbers them, e.g. 0x41.
    int base = 10;
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
      base = 16;
      p += 2;
    }
    const auto [next, error] = std::from_chars(p, end, fields[i], base);
    if (error != std::errc()) return false;
    p = next;
  }
  return p == end;
}

// "N,M,...": at least one number, each from 1.
bool readRevolutions(const std::string& text, std::vector<uint32_t>& out) {
  const char* p = text.data();
  const char* end = p + text.size();
  do {
    // A filled `out` marks every number after the first, so the caller must pass it empty. The
    // loop condition has already made sure there is a character to read here; after a closing
    // comma, or in empty text, from_chars finds no digits and fails.
    if (!out.empty() && *p++ != ',') return false;
    uint32_t n = 0;
    const auto [next, error] = std::from_chars(p, end, n);
    if (error != std::errc() || n == 0) return false;
    out.push_back(n);
    p = next;
  } while (p != end);
  return true;
}

bool same(const SectorAddress& a, uint32_t track, uint32_t side, uint32_t sector) {
  return a.track == track && a.side == side && a.sector == sector;
}

bool listed(const std::vector<SectorAddress>& list, uint32_t track, uint32_t side,
            uint32_t sector) {
  for (const SectorAddress& a : list)
    if (same(a, track, side, sector)) return true;
  return false;
}

// Revolution 0 matches nothing here, because parsed revolutions start at 1; that is how a plan for
// revolution 0 leaves these faults out.
bool weakIn(const Faults& faults, bool idRecord, uint32_t track, uint32_t side, uint32_t sector,
            uint32_t revolution) {
  for (const WeakSector& w : faults.weak)
    if (w.idRecord == idRecord && same(w.at, track, side, sector) &&
        std::find(w.revolutions.begin(), w.revolutions.end(), revolution) != w.revolutions.end())
      return true;
  return false;
}

bool inLayout(const DiskFormats& formats, const SectorAddress& a, bool anySector) {
  if (a.track >= formats.layout.tracks || a.side >= formats.layout.sides) return false;
  // An extra sector may carry a number its side's format lacks, but the number still has to fit
  // the one byte of the ID.
  if (anySector) return a.sector <= 255;
  return formats.formatOf(a.track, a.side).sizeOf(a.sector).has_value();
}

bool checkList(const DiskFormats& formats, const std::vector<SectorAddress>& list,
               const char* name, bool anySector) {
  for (const SectorAddress& a : list) {
    if (inLayout(formats, a, anySector)) continue;
    ToolLine() << name << " " << a.track << ":" << a.side << ":" << a.sector
               << " is outside the layout";
    return false;
  }
  return true;
}

bool weakInRange(const DiskFormats& formats, const std::vector<WeakSector>& weak,
                 uint32_t revolutions) {
  for (const WeakSector& w : weak) {
    const char* name = w.idRecord ? "--bad-id-crc" : "--bad-data-crc";
    if (!checkList(formats, {w.at}, name, false)) return false;
    for (uint32_t r : w.revolutions) {
      // Revolutions count from 1, so the last one equals `revolutions` and is still in range.
      if (r <= revolutions) continue;
      ToolLine() << name << " " << w.at.track << ":" << w.at.side << ":" << w.at.sector << "@"
                 << r << ": the capture has " << revolutions << " revolution(s)";
      return false;
    }
  }
  return true;
}

// A separate number for each sector, given sides 0 and 1 and sector numbers up to 255: track 3
// side 1 sector 5 gives base + 7 * 256 + 5 = base + 1797. The two bases in use lie 0x100000 apart,
// which keeps extra sectors and weak stretches from sharing numbers as long as tracks stay below
// 2048.
uint64_t sectorStream(uint32_t base, const SectorAddress& a) {
  return base + (uint64_t{a.track} * 2 + a.side) * 256 + a.sector;
}

// Each revolution gets its own bytes in the stretch; revolution 0 keeps the
// image's.
void weakenData(std::vector<uint8_t>& data, const SectorAddress& a, uint64_t seed,
                uint32_t revolution) {
  if (revolution == 0) return;
  Prng noise(Prng::derive(Prng::derive(seed, sectorStream(0x200000u, a)), revolution));
  const size_t start = weakStretchStart(data.size());
  // The second bound matters for data shorter than the stretch, which is then replaced whole.
  for (size_t i = start; i < start + kWeakStretchBytes && i < data.size(); ++i)
    data[i] = noise.byte();
}

// `sectors` must reach to the end of this sector's data, since the range is copied without a
// check. Faults alter only the plan, never the image.
SectorPlan regularSector(const DiskFormats& formats, const std::vector<uint8_t>& sectors,
                         const Faults& faults, uint64_t seed, uint32_t track, uint32_t side,
                         uint32_t sector, uint32_t size, uint32_t revolution) {
  SectorPlan plan;
  plan.idTrack = static_cast<uint8_t>(track);
  plan.idSide = formats.idHead(side);
  plan.idSector = static_cast<uint8_t>(sector);
  plan.idSize = sizeCode(size);
  const size_t offset = formats.sectorOffset(track, side, sector).value_or(0);
  plan.data.assign(sectors.begin() + static_cast<std::ptrdiff_t>(offset),
                   sectors.begin() + static_cast<std::ptrdiff_t>(offset + size));
  // A CRC fails when it is listed as bad throughout or as weak in this very revolution.
  plan.badIdCrc = listed(faults.badIdCrc, track, side, sector) ||
                  weakIn(faults, true, track, side, sector, revolution);
  plan.badDataCrc = listed(faults.badDataCrc, track, side, sector) ||
                    weakIn(faults, false, track, side, sector, revolution);
  plan.deleted = listed(faults.deleted, track, side, sector);
  if (listed(faults.weakData, track, side, sector)) {
    // The CRC is spoilt, not left to the stretch: a stretch that happened
    // to match it would read well.
    plan.badDataCrc = true;
    weakenData(plan.data, SectorAddress{track, side, sector}, seed, revolution);
  }
  // Only the ID changes; the data are still those of the track the sector lies on. With several
  // entries for one sector the last wins.
  for (const WrongTrack& wrong : faults.wrongTrack)
    if (same(wrong.at, track, side, sector)) plan.idTrack = static_cast<uint8_t>(wrong.idTrack);
  return plan;
}

// An extra sector is as large as the sector of its number the side holds,
// else as the side's first run's sectors.
SectorPlan extraSector(const DiskFormats& formats, const SideFormat& format,
                       const SectorAddress& a, uint64_t seed) {
  SectorPlan plan;
  plan.idTrack = static_cast<uint8_t>(a.track);
  plan.idSide = formats.idHead(a.side);
  plan.idSector = static_cast<uint8_t>(a.sector);
  const uint32_t size = format.sizeOf(a.sector).value_or(
      format.runs.empty() ? formats.layout.sectorSize : format.runs.front().size);
  plan.idSize = sizeCode(size);
  // The revolution plays no part in the key, so an extra sector holds the same data on every turn.
  Prng data(Prng::derive(seed, sectorStream(0x100000u, a)));
  plan.data.resize(size);
  for (uint8_t& b : plan.data) b = data.byte();
  return plan;
}

}  // namespace

// Halfway into the data, as a protection's weak bits are written well clear
// of the data mark.
size_t weakStretchStart(size_t sectorBytes) {
  // 512 bytes give (512 - 16) / 2 = 248, so bytes 248 to 263 change; 16 bytes or fewer start at 0.
  return sectorBytes > kWeakStretchBytes ? (sectorBytes - kWeakStretchBytes) / 2 : 0;
}

bool parseAddress(const std::string& text, SectorAddress& out,
                  std::vector<uint32_t>* revolutions) {
  const size_t at = text.find('@');
  uint32_t f[3] = {};
  // Gathered apart from the caller's list, because readRevolutions needs an empty one and a failed
  // parse should leave the caller's values alone.
  std::vector<uint32_t> listed;
  if (!readFields(text.substr(0, at), f, 3) ||
      (at != std::string::npos &&
       (revolutions == nullptr || !readRevolutions(text.substr(at + 1), listed)))) {
    ToolLine() << "sector address " << text << ": expected TRACK:SIDE:SECTOR"
               << (revolutions != nullptr ? "[@REV,...] (revolutions from 1)" : "");
    return false;
  }
  out = SectorAddress{f[0], f[1], f[2]};
  // Without an "@" this empties the caller's list.
  if (revolutions != nullptr) *revolutions = std::move(listed);
  return true;
}

bool parseWrongTrack(const std::string& text, WrongTrack& out) {
  uint32_t f[4] = {};
  // The claimed track has to fit the ID's single byte, as regularSector narrows it to that.
  if (!readFields(text, f, 4) || f[3] > 255) {
    ToolLine() << "wrong track " << text << ": expected TRACK:SIDE:SECTOR:ID_TRACK";
    return false;
  }
  out = WrongTrack{SectorAddress{f[0], f[1], f[2]}, f[3]};
  return true;
}

bool checkFaults(const DiskFormats& formats, const Faults& faults, uint32_t revolutions) {
  std::vector<SectorAddress> wrong;
  for (const WrongTrack& w : faults.wrongTrack) wrong.push_back(w.at);
  // The chain stops at the first list with a fault out of range, so one message is printed at
  // most. Only extra sectors may have numbers the side does not hold.
  return checkList(formats, faults.badIdCrc, "--bad-id-crc", false) &&
         checkList(formats, faults.badDataCrc, "--bad-data-crc", false) &&
         checkList(formats, faults.missing, "--missing", false) &&
         checkList(formats, faults.deleted, "--deleted", false) &&
         checkList(formats, wrong, "--wrong-track", false) &&
         checkList(formats, faults.extra, "--extra", true) &&
         checkList(formats, faults.weakData, "--weak-data", false) &&
         weakInRange(formats, faults.weak, revolutions);
}

// Only these two lists make a plan depend on the revolution; the other faults come out the same on
// each turn.
bool readsAlikeEveryRevolution(const Faults& faults, uint32_t track, uint32_t side) {
  for (const WeakSector& w : faults.weak)
    if (w.at.track == track && w.at.side == side) return false;
  for (const SectorAddress& a : faults.weakData)
    if (a.track == track && a.side == side) return false;
  return true;
}

std::vector<uint8_t> seededSectors(const Layout& layout, uint64_t seed) {
  return seededSectors(DiskFormats{layout, {}, {}}, seed);
}

std::vector<uint8_t> seededSectors(const DiskFormats& formats, uint64_t seed) {
  Prng data(seed);
  std::vector<uint8_t> sectors(formats.imageBytes());
  // One run of bytes fills the whole image in order, so a sector's content depends on its offset
  // as well as on the seed.
  for (uint8_t& b : sectors) b = data.byte();
  return sectors;
}

std::vector<SectorPlan> planTrackSide(const Layout& layout, const std::vector<uint8_t>& sectors,
                                      const Faults& faults, uint64_t seed, uint32_t track,
                                      uint32_t side, uint32_t revolution) {
  return planTrackSide(DiskFormats{layout, {}, {}}, sectors, faults, seed, track, side,
                       revolution);
}

std::vector<SectorPlan> planTrackSide(const DiskFormats& formats,
                                      const std::vector<uint8_t>& sectors, const Faults& faults,
                                      uint64_t seed, uint32_t track, uint32_t side,
                                      uint32_t revolution) {
  const SideFormat format = formats.formatOf(track, side);
  std::vector<SectorPlan> plan;
  for (uint32_t sector : format.order()) {
    // A missing sector gets no entry at all, and the next one follows directly in the list.
    if (listed(faults.missing, track, side, sector)) continue;
    plan.push_back(regularSector(formats, sectors, faults, seed, track, side, sector,
                                 *format.sizeOf(sector), revolution));
  }
  // Extras are built without the other fault lists: a bad CRC asked for at the same number spoils
  // the regular sector only, and a number listed as both missing and extra leaves just the extra
  // one, with seeded data.
  for (const SectorAddress& a : faults.extra)
    if (a.track == track && a.side == side) plan.push_back(extraSector(formats, format, a, seed));
  return plan;
}

}  // namespace brantor_tools
