/*
 * Turns the command line into one set of options for the run, and holds the help text and the
 * printed format names. A table of option specs drives the scan, and each entry's handler stores
 * its value in a local options object. Checks that involve more than one option follow the scan,
 * and the caller's object is written only once they have passed. The output format has no option
 * of its own: it comes from the extension of the output path.
 */
#include "flux2img/flux2img_options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

#include "base/command_line.h"
#include "base/tool_messages.h"
#include "base/track_choice.h"

namespace brantor_tools {
namespace {

// Only the last extension counts, whatever its case: "disk.trd.UDI" gives ".udi" and so kUdi. A
// path with no extension, or one not listed, gives nullopt, which the parser turns into an error.
std::optional<OutputFormat> formatOfName(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF, which a plain char from a non-ASCII name may hold.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".udi") return OutputFormat::kUdi;
  if (extension == ".trd") return OutputFormat::kTrd;
  if (extension == ".img") return OutputFormat::kImg;
  if (extension == ".dsk") return OutputFormat::kDsk;
  if (extension == ".adf") return OutputFormat::kAdf;
  return std::nullopt;
}

// Leaves `out` as it was on failure, so the default of 255 stands unless a good value was given.
bool readRevolutions(const std::string& text, uint32_t& out) {
  uint64_t n = 0;
  if (!parseCount("--revs", text, n)) return false;
  // The range is checked in 64 bits before the cast, since 4294967297 would narrow to 1. The upper
  // bound matters beyond this file: recoverDisk stores a revolution number in a uint8_t, where 256
  // would become 0.
  if (n < 1 || n > 255) {
    ToolLine() << "--revs " << text << ": must lie between 1 and 255";
    return false;
  }
  out = static_cast<uint32_t>(n);
  return true;
}

}  // namespace

// `out` is assigned only when kRun is returned; after kHelp or kError it still holds what the
// caller put there.
Flux2ImgParse parseFlux2ImgOptions(int argc, char** argv, Flux2ImgOptions& out) {
  Flux2ImgOptions o;
  bool help = false;
  // The third field says whether the option takes a value; the handlers of those marked false
  // ignore their string. The handlers hold references to `o` and `help`, so the table must not
  // outlive this call.
  const std::vector<OptionSpec> specs = {
      {"--output", "-o", true, [&o](const std::string& v) { o.outputPath = v; return true; }},
      {"--map", "", true, [&o](const std::string& v) { o.mapPath = v; return true; }},
      {"--tracks", "-t", true,
       [&o](const std::string& v) {
         // Parsed into a set of its own so that o.tracks gains a value only from a list that
         // parsed; without a value it means every track.
         std::set<uint32_t> tracks;
         if (!parseTrackSet(v, tracks)) return false;
         o.tracks = std::move(tracks);
         return true;
       }},
      {"--side", "-s", true,
       [&o](const std::string& v) { return parseSideChoice(v, o.side); }},
      {"--double-step", "", false, [&o](const std::string&) { o.doubleStep = true; return true; }},
      {"--revs", "", true, [&o](const std::string& v) { return readRevolutions(v, o.revolutions); }},
      {"--help", "-h", false, [&help](const std::string&) { help = true; return true; }},
  };
  if (!scanCommandLine(argc, argv, specs, o.capturePaths)) return Flux2ImgParse::kError;
  // Tested before the required arguments, so that --help works alone. A scan that fails still
  // returns kError, even with --help present.
  if (help) return Flux2ImgParse::kHelp;
  if (o.outputPath.empty() || o.capturePaths.empty()) {
    ToolLine() << "give -o OUT and at least one capture (try --help)";
    return Flux2ImgParse::kError;
  }
  const std::optional<OutputFormat> format = formatOfName(o.outputPath);
  if (!format) {
    ToolLine() << "cannot tell the format from the name " << o.outputPath
               << "; end it in .udi, .trd, .img, .dsk or .adf";
    return Flux2ImgParse::kError;
  }
  o.format = *format;
  // An empty map path means no map and cannot match here, since the output path was found
  // non-empty above.
  if (o.mapPath == o.outputPath) {
    ToolLine() << "--map " << o.mapPath << " is the image's own name";
    return Flux2ImgParse::kError;
  }
  out = std::move(o);
  return Flux2ImgParse::kRun;
}

// Returns string literals, which the caller must not free. The name can differ from the extension:
// kDsk is written as .dsk but named EDSK.
const char* formatName(OutputFormat format) {
  switch (format) {
    case OutputFormat::kUdi: return "UDI";
    case OutputFormat::kTrd: return "TRD";
    case OutputFormat::kImg: return "IMG";
    case OutputFormat::kDsk: return "EDSK";
    case OutputFormat::kAdf: return "ADF";
  }
  // Reached only by a value that is none of the enumerators. With no default case in the switch, a
  // compiler can warn when a new format is not handled.
  return "";
}

// The order of reads told here is the one recoverDisk follows, and the extensions are those of
// formatOfName, so a change to either needs this text changed too.
void printFlux2ImgUsage() {
  std::cout <<
      "Usage: flux2img -o OUT [options] CAPTURE [CAPTURE ...]\n"
      "Reads a disk from flux captures into the best image that every revolution,\n"
      "window and the PLL allow. A capture is a VRX file, an SCP file, or a KryoFlux\n"
      "stream set (its directory, or its track files NN.S.raw one after another).\n"
      "\n"
      "  -o, --output OUT     the image to write; its format follows the extension:\n"
      "                       .udi  every track side's bytes as decoded, from the read\n"
      "                             of that side with the most good sectors\n"
      "                       .trd  TR-DOS: 16 x 256-byte sectors 1-16 on each track side\n"
      "                       .img  raw sectors in track, side, sector order\n"
      "                       .dsk  Extended DSK: every track side as read\n"
      "                       .adf  an Amiga disk: 80 x 2 x 11 x 512 (HD: x 22)\n"
      "                             sectors from 0, those not read well as 00\n"
      "      --map OUT.svg    also draw the image's sectors as a map: each in the state\n"
      "                       it ended in, recovered ones marked, with the report's\n"
      "                       counts\n"
      "  -t, --tracks LIST    only these tracks of the image, e.g. 0-39,41\n"
      "  -s, --side S         only side 0, side 1, or both (the default)\n"
      "      --double-step    a 40-track disk captured in an 80-track drive: cylinders\n"
      "                       0, 2, 4 ... are tracks 0, 1, 2 ...\n"
      "      --revs N         try at most the first N revolutions of each track side\n"
      "                       of each capture\n"
      "\n"
      "The capture's first track sides tell the disk's family: IBM (the first four\n"
      "outputs) or AmigaDOS (.adf); an output of the other family is refused, with\n"
      "status 2. An Amiga track side whose sectors are all missing (a custom or\n"
      "copy-protected track) is reported as such.\n"
      "\n"
      "Each track side is first decoded from revolution 1 at the window the capture's\n"
      "intervals recommend. A side that then lacks a sector (a data CRC error, an\n"
      "ID record that failed its CRC, or a sector that its other reads or the\n"
      "neighbouring tracks show) is decoded again: the other revolutions, then\n"
      "windows around the recommended one, revolution by revolution, then a decoder\n"
      "whose clock follows the flux (a PLL; on an Amiga disk a slower one comes\n"
      "first, before the other windows), until every such sector is good. Each\n"
      "sector keeps the first good copy found (an Amiga sector's: both checksums\n"
      "good). Several captures of one disk are tried in the order given.\n"
      "\n"
      "The report counts the sectors good at first, recovered, bad, missing and in\n"
      "conflict (two good copies with other data; the first is kept), with a line\n"
      "for each sector that was not good at first saying where it was found.\n"
      "\n"
      "Exit status: 0 when every sector expected is good and held where it belongs,\n"
      "1 when the image was written but some are bad, missing, in conflict, left\n"
      "out or held in another track's place, 2 when the command line or a capture\n"
      "could not be used or nothing could be read (nothing is written then; an\n"
      "existing file is replaced only by a whole image). A map that cannot be\n"
      "written also ends with status 2, though the image is written.\n";
}

}  // namespace brantor_tools
