/*
 * Reads the command line into SynthOptions in two stages. Tables of option specs, built by
 * diskSpecs, fluxSpecs and shapeSpecs, store plain values at once and park whatever depends on the
 * layout in Pending and PendingShape. Once the whole line is scanned, applyLayout settles the
 * layout and applyShape then adds track formats and checks the faults against the finished disk.
 * parseSynthOptions runs these steps on a local copy and hands it over only when all have passed.
 */
#include "vrxsynth/synth_options.h"

#include <iostream>
#include <vector>

#include "base/command_line.h"
#include "base/tool_messages.h"
#include "synth/amiga_track.h"

namespace brantor_tools {
namespace {

// Values that belong to the layout are applied after the whole line has
// been read, so that their order does not matter.
struct Pending {
  // Kept as text; empty means that --layout was not given, which applyLayout refuses.
  std::string layout;
  // Unset differs from any number given, so a default that belongs to the layout is replaced only
  // on request.
  std::optional<uint64_t> interleave;
  std::optional<uint64_t> gap3;
  // Falls back to --seed, whose final value is known only once the line is read.
  std::optional<uint64_t> dataSeed;
  // Noted during the scan and acted on after it, so a line that fails to scan is an error even
  // with --help on it.
  bool help = false;
};

// Makes a handler that stores a count in `out`. The handler keeps a reference, so `out` must live
// until the scan is over; a value that fails to parse leaves it as it was.
std::function<bool(const std::string&)> count(const char* name, std::optional<uint64_t>& out) {
  return [name, &out](const std::string& v) {
    uint64_t n = 0;
    if (!parseCount(name, v, n)) return false;
    out = n;
    return true;
  };
}

// Each use of the option appends to the list, so repeated options add up instead of replacing one
// another.
std::function<bool(const std::string&)> address(std::vector<SectorAddress>& list) {
  return [&list](const std::string& v) {
    SectorAddress a;
    if (!parseAddress(v, a)) return false;
    list.push_back(a);
    return true;
  };
}

// A CRC fault in every revolution, or with "@N,..." a weak sector.
std::function<bool(const std::string&)> crcFault(std::vector<SectorAddress>& list,
                                                 std::vector<WeakSector>& weak, bool idRecord) {
  return [&list, &weak, idRecord](const std::string& v) {
    WeakSector w;
    w.idRecord = idRecord;
    if (!parseAddress(v, w.at, &w.revolutions)) return false;
    // The revolutions decide the list: 3:0:5 goes to the steady faults, 3:0:5@1 to the weak
    // sectors with revolution 1. For the latter, idRecord keeps ID and data CRC faults apart, as
    // both share one list.
    if (w.revolutions.empty()) list.push_back(w.at);
    else weak.push_back(std::move(w));
    return true;
  };
}

// Both ends are allowed. NaN fails both comparisons and is refused too.
bool inRange(const char* option, double value, double low, double high) {
  if (value >= low && value <= high) return true;
  ToolLine() << option << " " << value << ": must lie between " << low << " and " << high;
  return false;
}

// Tries the words first and takes anything else as an angle in degrees, 0 and 360 included. The
// mode becomes kFixed only after the angle has passed its range check.
bool readStart(const std::string& v, SynthOptions& o) {
  if (v == "gap" || v == "random") o.startMode = StartMode::kInGap;
  else if (v == "any") o.startMode = StartMode::kAnywhere;
  else if (parseReal("--start-angle", v, o.startDegrees) &&
           inRange("--start-angle", o.startDegrees, 0.0, 360.0))
    o.startMode = StartMode::kFixed;
  else
    return false;
  return true;
}

// The handlers capture `f` by reference, which binds them to o.flux itself and not to this
// function's local name. They stay usable after the return for as long as `o` lives and is not
// moved from.
std::vector<OptionSpec> fluxSpecs(SynthOptions& o) {
  FluxSettings& f = o.flux;
  return {
      {"--rate", "-r", true, [&f](const std::string& v) { return parseRate("--rate", v, f.sampleRate); }},
      {"--speed", "", true, [&f](const std::string& v) {
         double pct = 0.0;
         if (!parsePercent("--speed", v, pct) || !inRange("--speed", pct, -50.0, 50.0)) return false;
         // Stored as a signed fraction: -2 percent becomes -0.02.
         f.speedError = pct / 100.0;
         return true;
       }},
      {"--wow", "", true, [&f](const std::string& v) {
         double pct = 0.0;
         if (!parsePercent("--wow", v, pct) || !inRange("--wow", pct, 0.0, 50.0)) return false;
         f.wow = pct / 100.0;
         return true;
       }},
      {"--jitter", "", true, [&f](const std::string& v) {
         double ns = 0.0;
         if (!parseReal("--jitter", v, ns) || !inRange("--jitter", ns, 0.0, 10000.0)) return false;
         // Given in nanoseconds and stored in seconds: 250 becomes 2.5e-7.
         f.jitterSeconds = ns * 1e-9;
         return true;
       }},
      {"--revs", "", true, [&f](const std::string& v) {
         uint64_t n = 0;
         // Checked before the cast to 32 bits, so a huge count is refused and not cut down to a
         // small one. At least one revolution is required.
         if (!parseCount("--revs", v, n) || !inRange("--revs", static_cast<double>(n), 1, 255)) return false;
         f.revolutions = static_cast<uint32_t>(n);
         return true;
       }},
      {"--tail", "", true, [&f](const std::string& v) {
         // The upper limit keeps the tail short of one more full revolution.
         return parseReal("--tail", v, f.tail) && inRange("--tail", f.tail, 0.0, 0.99);
       }},
      {"--start-angle", "", true, [&o](const std::string& v) { return readStart(v, o); }},
      {"--seed", "-s", true, [&o](const std::string& v) { return parseCount("--seed", v, o.seed); }},
      {"--double-step", "", false, [&o](const std::string&) { o.doubleStep = true; return true; }},
  };
}

// Values that depend on the layout go to Pending. Paths and faults go straight into the options,
// as they can be stored without knowing the layout; the faults are checked against it in
// applyShape.
std::vector<OptionSpec> diskSpecs(SynthOptions& o, Pending& p) {
  Faults& x = o.faults;
  return {
      {"--layout", "-l", true, [&p](const std::string& v) { p.layout = v; return true; }},
      {"--interleave", "", true, count("--interleave", p.interleave)},
      {"--gap3", "", true, count("--gap3", p.gap3)},
      {"--image", "-i", true, [&o](const std::string& v) { o.imagePath = v; return true; }},
      {"--data-seed", "", true, count("--data-seed", p.dataSeed)},
      {"--write-image", "", true, [&o](const std::string& v) { o.expectedPath = v; return true; }},
      {"--output", "-o", true, [&o](const std::string& v) { o.outputPath = v; return true; }},
      {"--help", "-h", false, [&p](const std::string&) { p.help = true; return true; }},
      {"--bad-id-crc", "", true, crcFault(x.badIdCrc, x.weak, true)},
      {"--bad-data-crc", "", true, crcFault(x.badDataCrc, x.weak, false)},
      {"--missing", "", true, address(x.missing)},
      {"--extra", "", true, address(x.extra)},
      {"--deleted", "", true, address(x.deleted)},
      {"--weak-data", "", true, address(x.weakData)},
      {"--wrong-track", "", true, [&x](const std::string& v) {
         // Parsed into a local first, so an entry that fails to parse does not reach the list.
         WrongTrack w;
         if (!parseWrongTrack(v, w)) return false;
         x.wrongTrack.push_back(w);
         return true;
       }},
  };
}

// An Amiga disk has one format throughout: sectors 0 to 10 (or 21), each
// track written whole, with nothing of an IBM track's to choose.
bool applyAmigaLayout(const Pending& p, SynthOptions& o) {
  // Set before anything can fail; applyShape relies on it to refuse IBM track formats, and
  // buildSide to choose the track builder.
  o.amiga = true;
  o.layout = amigaLayout(p.layout == "amiga-hd");
  FormatRange all;
  // The last track is inclusive, hence one less than the count: 80 tracks end at 79.
  all.lastTrack = o.layout.tracks - 1;
  all.format.runs = {SectorRun{o.layout.sectors, o.layout.sectorSize, 0}};
  // Replaces the list with one range of a single run, numbered from sector 0. applyShape adds
  // nothing to it, since it refuses --track-format on an Amiga layout.
  o.trackFormats = {all};
  o.flux.cellSeconds = cellSeconds(o.layout);
  // Tests whether the options were given, not their values, so even --gap3 0 is refused here.
  if (!p.interleave && !p.gap3 && o.faults.deleted.empty() && o.faults.extra.empty()) return true;
  ToolLine() << "an Amiga layout takes no --interleave, --gap3, --deleted or --extra";
  return false;
}

// Must run before applyShape, which parses track formats against o.layout. The Amiga names branch
// off first, because parseLayout handles the TxSxNxSIZE form.
bool applyLayout(const Pending& p, SynthOptions& o) {
  if (p.layout.empty()) {
    ToolLine() << "--layout is required (try --help)";
    return false;
  }
  if (p.layout == "amiga" || p.layout == "amiga-hd") return applyAmigaLayout(p, o);
  if (!parseLayout(p.layout, o.layout)) return false;
  if (p.interleave) {
    // Nine sectors allow an interleave of 1 to 8. A track of one sector would give a limit of 0,
    // so it is raised to 1 and --interleave 1 remains valid.
    const uint64_t most = o.layout.sectors > 1 ? o.layout.sectors - 1 : 1;
    if (*p.interleave < 1 || *p.interleave > most) {
      ToolLine() << "--interleave must be 1 to " << most;
      return false;
    }
    o.layout.interleave = static_cast<uint32_t>(*p.interleave);
  }
  if (p.gap3) {
    o.layout.gap3 = static_cast<uint32_t>(*p.gap3);
    // The first test looks at the full 64-bit value, so 4294967297, which the cast above turns
    // into 1, is still refused. It also keeps the second cast within range.
    if (*p.gap3 > 255 || fittingGap3(o.layout, o.layout.sectors) < int64_t(*p.gap3)) {
      ToolLine() << "--gap3 " << *p.gap3 << ": the sectors do not fit one track";
      return false;
    }
  }
  // The cell length follows from the layout, so it is set once the layout is settled; the flux
  // settings have no option of their own for it.
  o.flux.cellSeconds = cellSeconds(o.layout);
  return true;
}

// Disks formatted otherwise than one layout throughout, and speeds that
// change within the revolution.
struct PendingShape {
  // The texts as given, in command line order. They wait here because parseFormatRange needs the
  // finished layout.
  std::vector<std::string> trackFormats;
};

// Reads PCT or PCTxK: 5x3 gives a warp of 0.05 with 3 cycles a revolution.
bool readWarp(const std::string& v, FluxSettings& f) {
  const size_t x = v.find('x');
  double pct = 0.0;
  // Without an x the position is npos, and substr then yields the whole text.
  if (!parsePercent("--warp", v.substr(0, x), pct) || !inRange("--warp", pct, 0.0, 50.0))
    return false;
  f.warp = pct / 100.0;
  // With no K given, the cycle count keeps the value it had.
  if (x == std::string::npos) return true;
  uint64_t cycles = 0;
  if (!parseCount("--warp", v.substr(x + 1), cycles) ||
      !inRange("--warp cycles", static_cast<double>(cycles), 1, 1000))
    return false;
  f.warpCycles = static_cast<uint32_t>(cycles);
  return true;
}

// These handlers hold references to both arguments, so both must outlive the scan.
std::vector<OptionSpec> shapeSpecs(SynthOptions& o, PendingShape& p) {
  return {
      {"--track-format", "", true, [&p](const std::string& v) {
         p.trackFormats.push_back(v);
         return true;
       }},
      {"--side1-head", "", true, [&o](const std::string& v) {
         uint64_t head = 0;
         if (!parseCount("--side1-head", v, head) || !inRange("--side1-head", double(head), 0, 255))
           return false;
         // The range check above makes the cast to 8 bits lossless. Head 0 is a real value, so
         // later tests ask whether the optional is set, not whether its number is zero.
         o.side1Head = static_cast<uint8_t>(head);
         return true;
       }},
      {"--warp", "", true, [&o](const std::string& v) { return readWarp(v, o.flux); }},
  };
}

// After the layout, which the track formats are checked against; an
// --interleave or --gap3 given holds for them too.
bool applyShape(const PendingShape& shape, const Pending& p, SynthOptions& o) {
  if (o.amiga && (!shape.trackFormats.empty() || o.side1Head)) {
    ToolLine() << "an Amiga layout takes no --track-format or --side1-head";
    return false;
  }
  for (const std::string& text : shape.trackFormats) {
    FormatRange range;
    if (!parseFormatRange(text, o.layout, range)) return false;
    // Overrides whatever the parsed range holds. The value has already passed applyLayout's
    // limits, so the cast loses nothing.
    if (p.interleave) range.format.interleave = static_cast<uint32_t>(*p.interleave);
    if (p.gap3) range.format.gap3 = static_cast<uint32_t>(*p.gap3);
    // Order matters: where ranges overlap, the last one given wins, so they are appended as they
    // came.
    o.trackFormats.push_back(std::move(range));
  }
  // A disk with one side has no side 1 whose IDs could carry the number.
  if (o.side1Head && o.layout.sides < 2) {
    ToolLine() << "--side1-head needs a layout of two sides";
    return false;
  }
  // Comes last because the faults name sectors that exist only once layout, track formats and head
  // number are all in place. The revolution count is passed along for weak sectors, which name
  // revolutions. Amiga disks pass through here too.
  return checkFaults(diskFormats(o), o.faults, o.flux.revolutions);
}

}  // namespace

// Built afresh from the options on each call. Fault checking, the image size and track building
// all go through it, so they work from the same description of the disk.
DiskFormats diskFormats(const SynthOptions& options) {
  return DiskFormats{options.layout, options.trackFormats, options.side1Head};
}

// Fills `out` only on kRun; after kHelp or kError the caller's options are untouched.
ParseResult parseSynthOptions(int argc, char** argv, SynthOptions& out) {
  SynthOptions o;
  Pending p;
  PendingShape shape;
  // The handlers in `specs` point into o, p and shape, so these three are declared first and must
  // stay in place until the scan is done.
  std::vector<OptionSpec> specs = diskSpecs(o, p);
  for (OptionSpec& spec : fluxSpecs(o)) specs.push_back(std::move(spec));
  for (OptionSpec& spec : shapeSpecs(o, shape)) specs.push_back(std::move(spec));
  std::vector<std::string> operands;
  if (!scanCommandLine(argc, argv, specs, operands)) return ParseResult::kError;
  // Answered before the checks for required options, so --help works without --layout or -o.
  if (p.help) return ParseResult::kHelp;
  if (!operands.empty()) {
    ToolLine() << "unexpected argument " << operands.front() << " (try --help)";
    return ParseResult::kError;
  }
  if (o.outputPath.empty()) {
    ToolLine() << "-o FILE is required (try --help)";
    return ParseResult::kError;
  }
  // Done after the scan so that order does not matter: --seed 7 alone gives data seed 7, while
  // --data-seed 3 with --seed 7 gives 3 whichever comes first.
  o.dataSeed = p.dataSeed.value_or(o.seed);
  // The order is fixed: applyShape reads the layout and the Amiga flag that applyLayout sets, and
  // is skipped if that fails.
  if (!applyLayout(p, o) || !applyShape(shape, p, o)) return ParseResult::kError;
  out = std::move(o);
  return ParseResult::kRun;
}

// The defaults, ranges and examples are plain text, not taken from the option tables, so a change
// to an option or its default has to be made here as well.
void printSynthUsage() {
  std::cout <<
      "Usage: vrxsynth --layout LAYOUT [options] -o OUTPUT\n"
      "Writes a capture of a synthesized MFM disk. OUTPUT names the kind:\n"
      "  NAME.scp                 an SCP file (25 ns ticks, flags 0x23, no flux after\n"
      "                           the last index)\n"
      "  DIR/ or DIR, PREFIXNN.S.raw or PREFIX.raw\n"
      "                           a KryoFlux stream set, DIR/trackNN.S.raw or\n"
      "                           PREFIXNN.S.raw (sample clock 24.027 MHz, a quarter\n"
      "                           revolution before the first index)\n"
      "  anything else            a VRX capture\n"
      "All three hold the same flux: a file of each made with the same options\n"
      "gives the same transitions, each on its own clock.\n"
      "\n"
      "Disk:\n"
      "  --layout TxSxNxSIZE[hd]  e.g. 80x2x16x256, 40x1x9x512, 80x2x9x512, 80x2x18x512hd\n"
      "                           (hd: 1 us cells, 500 kbit/s; otherwise 2 us cells)\n"
      "  --layout amiga|amiga-hd  an AmigaDOS disk: 80 x 2 tracks of 11 (hd: 22) sectors\n"
      "                           numbered from 0, each track written whole; --image is\n"
      "                           then an ADF, and the faults name sectors from 0\n"
      "  --interleave K           sector interleave (default 2 for 16x256, else 1)\n"
      "  --gap3 N                 gap 3 in bytes (default 54 for 256-byte sectors, 84 for 512)\n"
      "  --image FILE             sector data from a raw image (track, side, sector order)\n"
      "  --data-seed N            sector data from this seed (default: --seed)\n"
      "  --write-image FILE       write the sector data used, for udiinspect --compare\n"
      "\n"
      "Flux:\n"
      "  --rate HZ                sample clock, e.g. 25000000 or 25M (default 25M)\n"
      "  --speed PCT              motor speed error, + is fast (default 0)\n"
      "  --wow PCT                peak speed variation, once per revolution (default 0)\n"
      "  --jitter NS              standard deviation of every transition's time (default 0)\n"
      "  --revs N                 revolutions per track (default 2)\n"
      "  --tail F                 fraction of a revolution after the last one (default 0.1)\n"
      "  --start-angle A          where the capture starts: gap (default, a random point\n"
      "                           between the last sector and the first), any (anywhere,\n"
      "                           may cut a sector in two) or degrees from the index\n"
      "  --seed N                 seed of the start angles, wow phases and jitter (default 1)\n"
      "  --double-step            SCP and KryoFlux: track T at cylinder 2T, as a 40-track\n"
      "                           disk captured in an 80-track drive\n"
      "\n"
      "Mixed formats and speeds:\n"
      "  --track-format TRACKS[:SIDE]:COUNTxSIZE[@FIRST][+...]\n"
      "                           tracks formatted otherwise than --layout says, on both\n"
      "                           sides or on SIDE; TRACKS is N or N-M, FIRST the first\n"
      "                           sector number (default 1; 0x for hexadecimal); runs\n"
      "                           joined by + share the track, e.g. 0-39:9x512@0xC1 or\n"
      "                           0:5x1024+1x256@6; the last one given wins. The raw\n"
      "                           image holds each side's runs in turn\n"
      "  --track-format TRACKS[:SIDE]:unformatted\n"
      "                           tracks never formatted: noise without a single mark;\n"
      "                           the raw image holds nothing of them\n"
      "  --side1-head N           the head number in side 1's IDs (default 1; 0 as some\n"
      "                           TR-DOS disks have it)\n"
      "  --warp PCT[xK]           peak speed variation K times a revolution (default K 2),\n"
      "                           on top of the wow\n"
      "\n"
      "Faults (T:S:R is track:side:sector; each may be given several times):\n"
      "  --bad-id-crc T:S:R       --bad-data-crc T:S:R       --deleted T:S:R (F8 mark)\n"
      "  --missing T:S:R          --extra T:S:R (sector R added after the others; a\n"
      "                           number the side holds gives two sectors with one ID\n"
      "                           and other data)\n"
      "  --weak-data T:S:R        16 bytes halfway into the data read otherwise on\n"
      "                           every revolution, and the data CRC fails in all\n"
      "  --wrong-track T:S:R:C    the ID of sector R says track C\n"
      "  On an Amiga disk the ID CRC is the header checksum, the data CRC the data\n"
      "  checksum, and --wrong-track's C the cylinder its info names.\n"
      "  A CRC fault shows in every revolution, or with T:S:R@N,M... only in\n"
      "  revolutions N, M, ... (counted from 1, as brantor -r counts them): a weak\n"
      "  sector, e.g. --bad-data-crc 3:0:5@1 reads badly in revolution 1 only.\n"
      "\n"
      "Exit status: 0 when the capture was written, 1 when it could not be, 2 for a\n"
      "command line or a sector image it could not use.\n";
}

}  // namespace brantor_tools
