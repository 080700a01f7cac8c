#include "udi2img/udi2img_options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

#include "base/command_line.h"

namespace brantor_tools {
namespace {

std::optional<ImageFormat> formatNamed(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name == "trd") return ImageFormat::kTrd;
  if (name == "img") return ImageFormat::kImg;
  if (name == "dsk") return ImageFormat::kDsk;
  return std::nullopt;
}

// ".TRD" as well as ".trd": sector images often come with capitals.
std::optional<ImageFormat> formatOfName(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  if (extension.empty()) return std::nullopt;
  return formatNamed(extension.substr(1));
}

bool chooseFormat(const std::string& forced, Udi2ImgOptions& o) {
  const std::optional<ImageFormat> format =
      forced.empty() ? formatOfName(o.outputPath) : formatNamed(forced);
  if (format) {
    o.format = *format;
    return true;
  }
  if (forced.empty())
    std::cerr << "udi2img: cannot tell the format from the name " << o.outputPath
              << "; end it in .trd, .img or .dsk, or give --format\n";
  else
    std::cerr << "udi2img: --format " << forced << ": expected trd, img or dsk\n";
  return false;
}

}  // namespace

Udi2ImgParse parseUdi2ImgOptions(int argc, char** argv, Udi2ImgOptions& out) {
  Udi2ImgOptions o;
  std::string format;
  std::string layout;
  bool help = false;
  const std::vector<OptionSpec> specs = {
      {"--output", "-o", true, [&o](const std::string& v) { o.outputPath = v; return true; }},
      {"--format", "-f", true, [&format](const std::string& v) { format = v; return true; }},
      {"--layout", "-l", true, [&layout](const std::string& v) { layout = v; return true; }},
      {"--help", "-h", false, [&help](const std::string&) { help = true; return true; }},
  };
  if (!scanCommandLine(argc, argv, specs, o.inputPaths)) return Udi2ImgParse::kError;
  if (help) return Udi2ImgParse::kHelp;
  if (o.outputPath.empty() || o.inputPaths.empty()) {
    std::cerr << "udi2img: give -o OUT and at least one UDI image (try --help)\n";
    return Udi2ImgParse::kError;
  }
  if (!chooseFormat(format, o)) return Udi2ImgParse::kError;
  if (!layout.empty()) {
    Layout l;
    if (!parseLayout(layout, l, LayoutUse::kSectorImage)) return Udi2ImgParse::kError;
    o.layout = l;
  }
  out = std::move(o);
  return Udi2ImgParse::kRun;
}

const char* formatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::kTrd: return "TRD";
    case ImageFormat::kImg: return "IMG";
    case ImageFormat::kDsk: return "EDSK";
  }
  return "";
}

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
      "                       the geometry of a .img (or .trd) file, e.g. 80x2x9x512;\n"
      "                       by default it comes from the IDs: the sector numbers and\n"
      "                       size most sides carry, the tracks up to the last one\n"
      "                       with a sector, a side 1 when one has sectors\n"
      "\n"
      "Several images are the same disk converted from several revolutions of one\n"
      "capture (brantor -r 1, -r 2, ...): each sector is taken from the first image\n"
      "in which its ID and data CRC are good.\n"
      "\n"
      "It reports how many sectors are good, recovered from a later image, bad (a data\n"
      "CRC error or no data record in every image) and missing, with a line for each\n"
      "one that is not good. A bad sector keeps its data as read (flagged in a .dsk).\n"
      "A sector missing or without data is filled with 00 bytes in a .trd or .img\n"
      "and left out of a .dsk (one without data is listed there, flagged).\n"
      "\n"
      "Exit status: 0 when every sector expected is good, 1 when the image was\n"
      "written but some are bad or missing, 2 when the command line or an image could\n"
      "not be used or the output could not be written (nothing is written then; an\n"
      "existing file is replaced only by a whole image).\n";
}

}  // namespace brantor_tools
