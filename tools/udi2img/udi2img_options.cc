/*
 * Turns the command line into a checked Udi2ImgOptions, or says why it cannot. The scan first
 * collects paths and raw option texts; the checks on required arguments, format and layout come
 * after it, so they do not depend on the order in which options were typed. The output format
 * comes from --format if given, otherwise from the extension of the output name. The caller's
 * options are filled in only when every check has passed.
 */
#include "udi2img/udi2img_options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

#include "base/command_line.h"
#include "base/tool_messages.h"

namespace brantor_tools {
namespace {

// Takes the name by value so that it can be lowered in place. A name other than the three gives
// nullopt, and the message is left to chooseFormat.
std::optional<ImageFormat> formatNamed(std::string name) {
  // std::tolower is undefined for negative values other than EOF, and a plain char of 80 hex or
  // above can be negative, so the character goes through unsigned char.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name == "trd") return ImageFormat::kTrd;
  if (name == "img") return ImageFormat::kImg;
  if (name == "dsk") return ImageFormat::kDsk;
  return std::nullopt;
}

// ".TRD" as well as ".trd": sector images often come with capitals.
std::optional<ImageFormat> formatOfName(const std::string& path) {
  // extension() keeps the dot: "disk.TRD" gives ".TRD", and substr(1) makes it "TRD". A name
  // ending in a bare dot passes the empty check, but then leaves an empty name that formatNamed
  // turns down. A file called just ".trd" has no extension by the library's rules.
  const std::string extension = std::filesystem::path(path).extension().string();
  if (extension.empty()) return std::nullopt;
  return formatNamed(extension.substr(1));
}

// A forced format wins over the extension: "-f img -o disk.trd" writes an IMG. A forced name that
// is not known is an error and does not fall back on the extension. `o.format` is set only on
// success.
bool chooseFormat(const std::string& forced, Udi2ImgOptions& o) {
  const std::optional<ImageFormat> format =
      forced.empty() ? formatOfName(o.outputPath) : formatNamed(forced);
  if (format) {
    o.format = *format;
    return true;
  }
  if (forced.empty())
    ToolLine() << "cannot tell the format from the name " << o.outputPath
               << "; end it in .trd, .img or .dsk, or give --format";
  else
    ToolLine() << "--format " << forced << ": expected trd, img or dsk";
  return false;
}

}  // namespace

Udi2ImgParse parseUdi2ImgOptions(int argc, char** argv, Udi2ImgOptions& out) {
  Udi2ImgOptions o;
  std::string format;
  std::string layout;
  bool help = false;
  // The setters hold references to the locals above, so those must outlive the scan. Format and
  // layout are only stored as text here and judged later, since -f may come before or after -o.
  const std::vector<OptionSpec> specs = {
      {"--output", "-o", true, [&o](const std::string& v) { o.outputPath = v; return true; }},
      {"--format", "-f", true, [&format](const std::string& v) { format = v; return true; }},
      {"--layout", "-l", true, [&layout](const std::string& v) { layout = v; return true; }},
      {"--help", "-h", false, [&help](const std::string&) { help = true; return true; }},
  };
  if (!scanCommandLine(argc, argv, specs, o.inputPaths)) return Udi2ImgParse::kError;
  // Tested before the required arguments, so that --help works alone. A scan that fails is still
  // reported as an error, even with --help on the line.
  if (help) return Udi2ImgParse::kHelp;
  if (o.outputPath.empty() || o.inputPaths.empty()) {
    ToolLine() << "give -o OUT and at least one UDI image (try --help)";
    return Udi2ImgParse::kError;
  }
  if (!chooseFormat(format, o)) return Udi2ImgParse::kError;
  // Without --layout `o.layout` stays empty, which is how buildSectorImage can tell that no
  // geometry was asked for. An empty text counts as not given.
  if (!layout.empty()) {
    Layout l;
    if (!parseLayout(layout, l, LayoutUse::kSectorImage)) return Udi2ImgParse::kError;
    o.layout = l;
  }
  // The only place that writes `out`: after help or an error the caller's options are as they
  // were.
  out = std::move(o);
  return Udi2ImgParse::kRun;
}

// The exit statuses in this text must be kept in step with the constants in conversion.cc and with
// the 2 that main.cc returns for kError, and the format names with formatNamed. The layout example
// 80x2x18x512 stands for 80 * 2 * 18 * 512 = 1474560 bytes.
void printUdi2ImgUsage() {
  std::cout <<
      "Usage: udi2img -o OUT [options] IMAGE.udi [IMAGE.udi ...]\n"
      "Writes the sectors of a disk held in UDI images as a sector image.\n"
      "\n"
      "  -o, --output OUT     the image to write; its format follows the extension:\n"
      "                       .trd  TR-DOS: 16 x 256-byte sectors 1-16 on each track side,\n"
      "                             track by track, side 0 before side 1\n"
      "                       .img  raw sectors in track, side, sector order\n"
      "                       .dsk  Extended DSK: every track side as read, each sector\n"
      "                             with its ID as read, its size and FDC status bytes\n"
      "                             (ST1/ST2 20/20 data CRC error, 01/01 no data mark,\n"
      "                             ST2 40 deleted data), unformatted tracks as such\n"
      "  -f, --format F       trd, img or dsk, whatever the extension\n"
      "  -l, --layout TxSxNxSIZE\n"
      "                       the geometry of a .img (or .trd) file, e.g. 80x2x18x512:\n"
      "                       where its sectors go, whatever fits a track. By default a\n"
      "                       .img holds the sectors the sides hold: the size most\n"
      "                       sectors have, the numbers from the lowest to the highest\n"
      "                       that a quarter of the sides hold, the tracks up to the\n"
      "                       last one with a sector, a side 1 when one has sectors\n"
      "\n"
      "Several images are reads of one disk (brantor -r 1, -r 2, ...), merged sector\n"
      "by sector: a sector is matched by its ID as read (track, head, sector, size) on\n"
      "the side it was read from, and takes its first copy whose ID and data CRC are\n"
      "good. Two good copies with other data are a conflict: the first is kept. Images\n"
      "are refused only when no track side shows a sector ID the other shows there.\n"
      "\n"
      "A side is expected to hold the sectors any image shows there, and those that\n"
      "its neighbours of the same format (the tracks before and after) both show; a\n"
      ".trd expects all 16, and a --layout every place it gives. The report counts\n"
      "them good, recovered from a later image, bad (a data CRC error or no data\n"
      "record in every image) and missing, with a line for each one not good in the\n"
      "first image, and one for each conflict. A bad sector keeps its data as read\n"
      "(flagged in a .dsk). A sector missing or without data is filled with 00 bytes\n"
      "in a .trd or .img and left out of a .dsk (one without data is listed there,\n"
      "flagged). A .dsk holds every track side as read. A .trd or .img also gets a\n"
      "line for each sector it cannot hold (another size or number, a second copy, a\n"
      "track side outside its geometry), for one held whose ID names another track,\n"
      "and for deleted data held as data.\n"
      "\n"
      "Exit status: 0 when every sector expected is good and every sector found is\n"
      "held, 1 when the image was written but some are bad, missing, in conflict,\n"
      "left out or held in another track's place, 2 when the command line or an\n"
      "image could not be used or the output could not be written (nothing is\n"
      "written then; an existing file is replaced only by a whole image).\n";
}

}  // namespace brantor_tools
