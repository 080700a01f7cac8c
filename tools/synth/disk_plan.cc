#include "synth/disk_plan.h"

#include <algorithm>
#include <charconv>
#include <iostream>

#include "synth/prng.h"

namespace brantor_tools {
namespace {

bool readFields(const std::string& text, uint32_t* fields, int count) {
  const char* p = text.data();
  const char* end = p + text.size();
  for (int i = 0; i < count; ++i) {
    if (i > 0 && (p == end || *p++ != ':')) return false;
    const auto [next, error] = std::from_chars(p, end, fields[i]);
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

bool weakIn(const Faults& faults, bool idRecord, uint32_t track, uint32_t side, uint32_t sector,
            uint32_t revolution) {
  for (const WeakSector& w : faults.weak)
    if (w.idRecord == idRecord && same(w.at, track, side, sector) &&
        std::find(w.revolutions.begin(), w.revolutions.end(), revolution) != w.revolutions.end())
      return true;
  return false;
}

bool inLayout(const Layout& layout, const SectorAddress& a, bool anySector) {
  return a.track < layout.tracks && a.side < layout.sides &&
         (anySector ? a.sector <= 255 : (a.sector >= 1 && a.sector <= layout.sectors));
}

bool checkList(const Layout& layout, const std::vector<SectorAddress>& list, const char* name,
               bool anySector) {
  for (const SectorAddress& a : list) {
    if (inLayout(layout, a, anySector)) continue;
    std::cerr << name << " " << a.track << ":" << a.side << ":" << a.sector
              << " is outside the layout\n";
    return false;
  }
  return true;
}

bool weakInRange(const Layout& layout, const std::vector<WeakSector>& weak,
                 uint32_t revolutions) {
  for (const WeakSector& w : weak) {
    const char* name = w.idRecord ? "--bad-id-crc" : "--bad-data-crc";
    if (!checkList(layout, {w.at}, name, false)) return false;
    for (uint32_t r : w.revolutions) {
      if (r <= revolutions) continue;
      std::cerr << name << " " << w.at.track << ":" << w.at.side << ":" << w.at.sector << "@"
                << r << ": the capture has " << revolutions << " revolution(s)\n";
      return false;
    }
  }
  return true;
}

SectorPlan regularSector(const Layout& layout, const std::vector<uint8_t>& sectors,
                         const Faults& faults, uint32_t track, uint32_t side, uint32_t sector,
                         uint32_t revolution) {
  SectorPlan plan;
  plan.idTrack = static_cast<uint8_t>(track);
  plan.idSide = static_cast<uint8_t>(side);
  plan.idSector = static_cast<uint8_t>(sector);
  plan.idSize = sizeCode(layout.sectorSize);
  const size_t offset = sectorOffset(layout, track, side, sector);
  plan.data.assign(sectors.begin() + static_cast<std::ptrdiff_t>(offset),
                   sectors.begin() + static_cast<std::ptrdiff_t>(offset + layout.sectorSize));
  plan.badIdCrc = listed(faults.badIdCrc, track, side, sector) ||
                  weakIn(faults, true, track, side, sector, revolution);
  plan.badDataCrc = listed(faults.badDataCrc, track, side, sector) ||
                    weakIn(faults, false, track, side, sector, revolution);
  plan.deleted = listed(faults.deleted, track, side, sector);
  for (const WrongTrack& wrong : faults.wrongTrack)
    if (same(wrong.at, track, side, sector)) plan.idTrack = static_cast<uint8_t>(wrong.idTrack);
  return plan;
}

SectorPlan extraSector(const Layout& layout, const SectorAddress& a, uint64_t seed) {
  SectorPlan plan;
  plan.idTrack = static_cast<uint8_t>(a.track);
  plan.idSide = static_cast<uint8_t>(a.side);
  plan.idSector = static_cast<uint8_t>(a.sector);
  plan.idSize = sizeCode(layout.sectorSize);
  Prng data(Prng::derive(seed, 0x100000u + (a.track * 2 + a.side) * 256 + a.sector));
  plan.data.resize(layout.sectorSize);
  for (uint8_t& b : plan.data) b = data.byte();
  return plan;
}

}  // namespace

bool parseAddress(const std::string& text, SectorAddress& out,
                  std::vector<uint32_t>* revolutions) {
  const size_t at = text.find('@');
  uint32_t f[3] = {};
  std::vector<uint32_t> listed;
  if (!readFields(text.substr(0, at), f, 3) ||
      (at != std::string::npos &&
       (revolutions == nullptr || !readRevolutions(text.substr(at + 1), listed)))) {
    std::cerr << "sector address " << text << ": expected TRACK:SIDE:SECTOR"
              << (revolutions != nullptr ? "[@REV,...] (revolutions from 1)" : "") << "\n";
    return false;
  }
  out = SectorAddress{f[0], f[1], f[2]};
  if (revolutions != nullptr) *revolutions = std::move(listed);
  return true;
}

bool parseWrongTrack(const std::string& text, WrongTrack& out) {
  uint32_t f[4] = {};
  if (!readFields(text, f, 4) || f[3] > 255) {
    std::cerr << "wrong track " << text << ": expected TRACK:SIDE:SECTOR:ID_TRACK\n";
    return false;
  }
  out = WrongTrack{SectorAddress{f[0], f[1], f[2]}, f[3]};
  return true;
}

bool checkFaults(const Layout& layout, const Faults& faults, uint32_t revolutions) {
  std::vector<SectorAddress> wrong;
  for (const WrongTrack& w : faults.wrongTrack) wrong.push_back(w.at);
  return checkList(layout, faults.badIdCrc, "--bad-id-crc", false) &&
         checkList(layout, faults.badDataCrc, "--bad-data-crc", false) &&
         checkList(layout, faults.missing, "--missing", false) &&
         checkList(layout, faults.deleted, "--deleted", false) &&
         checkList(layout, wrong, "--wrong-track", false) &&
         checkList(layout, faults.extra, "--extra", true) &&
         weakInRange(layout, faults.weak, revolutions);
}

bool readsAlikeEveryRevolution(const Faults& faults, uint32_t track, uint32_t side) {
  for (const WeakSector& w : faults.weak)
    if (w.at.track == track && w.at.side == side) return false;
  return true;
}

std::vector<uint8_t> seededSectors(const Layout& layout, uint64_t seed) {
  Prng data(seed);
  std::vector<uint8_t> sectors(imageBytes(layout));
  for (uint8_t& b : sectors) b = data.byte();
  return sectors;
}

std::vector<SectorPlan> planTrackSide(const Layout& layout, const std::vector<uint8_t>& sectors,
                                      const Faults& faults, uint64_t seed, uint32_t track,
                                      uint32_t side, uint32_t revolution) {
  std::vector<SectorPlan> plan;
  for (uint32_t position = 0; position < layout.sectors; ++position) {
    const uint32_t sector = sectorAtPosition(layout, position);
    if (listed(faults.missing, track, side, sector)) continue;
    plan.push_back(regularSector(layout, sectors, faults, track, side, sector, revolution));
  }
  for (const SectorAddress& a : faults.extra)
    if (a.track == track && a.side == side) plan.push_back(extraSector(layout, a, seed));
  return plan;
}

}  // namespace brantor_tools
