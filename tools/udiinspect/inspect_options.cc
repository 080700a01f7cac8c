/*
 * Reads the command line of the inspection tool into an InspectOptions and checks that the options
 * fit together. Small helper functions build the setters that the scan calls to fill a local set
 * of options. The checks then run in a fixed order: scan errors, help, the single image path, then
 * the layout. The caller's options are replaced only at the end, when all of it has passed.
 */
#include "udiinspect/inspect_options.h"

#include <iostream>
#include <vector>

#include "base/command_line.h"
#include "base/tool_messages.h"

namespace brantor_tools {
namespace {

// The setter keeps a reference to `out`, so the string must live until the scan is over. It
// accepts every text; checks on the content come later.
std::function<bool(const std::string&)> text(std::string& out) {
  return [&out](const std::string& v) {
    out = v;
    return true;
  };
}

// `value` is copied into the setter, while `out` is held by reference. Passing the value lets one
// helper serve options that turn something on (--strict sets true) and ones that turn it off
// (--summary sets listRecords to false).
std::function<bool(const std::string&)> flag(bool& out, bool value) {
  return [&out, value](const std::string&) {
    out = value;
    return true;
  };
}

}  // namespace

InspectParse parseInspectOptions(int argc, char** argv, InspectOptions& out) {
  InspectOptions o;
  std::string layout;
  bool help = false;
  const std::vector<OptionSpec> specs = {
      {"--strict", "", false, flag(o.strict, true)},
      {"--summary", "", false, flag(o.listRecords, false)},
      {"--compare", "-c", true, text(o.comparePath)},
      {"--layout", "-l", true, text(layout)},
      {"--strict-copy", "", true, text(o.strictCopyPath)},
      {"--map", "", true, text(o.mapPath)},
      {"--help", "-h", false, flag(help, true)},
  };
  std::vector<std::string> operands;
  if (!scanCommandLine(argc, argv, specs, operands)) return InspectParse::kError;
  if (help) return InspectParse::kHelp;
  // Help has returned by now, so --help needs no file. No operand and two operands are both
  // refused.
  if (operands.size() != 1) {
    ToolLine() << "give exactly one UDI file (try --help)";
    return InspectParse::kError;
  }
  o.imagePath = operands.front();
  // Tests the layout's text, because `o.layout` holds a default Layout when none was given and
  // could not show that it is missing. The reverse is allowed: --layout without --compare is
  // parsed and otherwise raises no complaint here.
  if (!o.comparePath.empty() && layout.empty()) {
    ToolLine() << "--compare needs --layout";
    return InspectParse::kError;
  }
  // Parses straight into the local options, so a layout that fails leaves `out` untouched.
  if (!layout.empty() && !parseLayout(layout, o.layout)) return InspectParse::kError;
  out = std::move(o);
  return InspectParse::kRun;
}

// The option names here repeat those in the table of parseInspectOptions and must change together
// with them. The layout example 80x2x9x512 describes a raw image of 80 * 2 * 9 * 512 = 737280
// bytes.
void printInspectUsage() {
  std::cout <<
      "Usage: udiinspect [options] image.udi\n"
      "Checks a UDI image's structure and checksum and lists the ID and data records\n"
      "of every track side with their CRC state, then the disk's formats and the count\n"
      "of its sectors by state (the counts --map shows).\n"
      "\n"
      "  --summary            one line per track side instead of one per record\n"
      "  --strict             read as strict readers (Fuse's controllers) do: a record\n"
      "                       needs three flagged A1 bytes before its mark, behind an ID\n"
      "                       only unflagged 4E and 00 may come before the data mark's\n"
      "                       A1 run, and the checksum must be the reference one (without\n"
      "                       it one flagged A1 will do and either checksum)\n"
      "  --compare FILE       compare every sector with a raw sector image (track, side,\n"
      "                       sector order), e.g. the one vrxsynth --write-image wrote\n"
      "  --layout LAYOUT      the disk's layout for --compare, e.g. 80x2x9x512\n"
      "  --strict-copy OUT    write a copy for strict readers: three flagged A1 bytes\n"
      "                       before every mark, the gaps behind records as a controller\n"
      "                       writes them (4E, then 00 before the next sync run) and the\n"
      "                       reference checksum; records are never changed\n"
      "  --map OUT.svg        draw the disk: a cell per sector per track side, coloured by\n"
      "                       its state (good, CRC errors, no data, deleted, wrong track,\n"
      "                       missing), with a legend and the counts. Each side is judged\n"
      "                       by its own format (the sides alike in size and numbers):\n"
      "                       a sector is missing only where that format has it. Numbers\n"
      "                       of formats that count from 32 up are in hexadecimal (41h);\n"
      "                       a corner mark shows an ID that names another head\n"
      "\n"
      "Exit status: 0 when everything checked is in order, 1 when a check failed,\n"
      "2 when the command line or a file could not be used.\n";
}

}  // namespace brantor_tools
