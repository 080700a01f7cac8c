/*
 * Turns the command line into a Flux2VrxOptions and prints the usage text. The options are
 * gathered in a local copy and checked there, and the caller's struct is assigned only when the
 * run can go ahead.
 */
#include "flux2vrx/flux2vrx_options.h"

#include <iostream>

#include "base/command_line.h"
#include "base/tool_messages.h"

namespace brantor_tools {

Flux2VrxParse parseFlux2VrxOptions(int argc, char** argv, Flux2VrxOptions& out) {
  Flux2VrxOptions o;
  bool help = false;
  // The handlers write to o and help by reference, so both must be declared before this list and
  // outlive the scan.
  const std::vector<OptionSpec> specs = {
      {"--output", "-o", true, [&o](const std::string& v) { o.outputPath = v; return true; }},
      {"--rate", "-r", true,
       [&o](const std::string& v) { return parseRate("--rate", v, o.sampleRate); }},
      {"--double-step", "", false, [&o](const std::string&) { o.doubleStep = true; return true; }},
      {"--help", "-h", false, [&help](const std::string&) { help = true; return true; }},
  };
  if (!scanCommandLine(argc, argv, specs, o.inputs)) return Flux2VrxParse::kError;
  // Tested before the required arguments, so --help works alone; a command line that fails to scan
  // is still an error.
  if (help) return Flux2VrxParse::kHelp;
  // An empty path given with -o is refused just as a missing one is.
  if (o.outputPath.empty()) {
    ToolLine() << "-o OUT.vrx is required (try --help)";
    return Flux2VrxParse::kError;
  }
  if (o.inputs.empty()) {
    ToolLine() << "no input: give an SCP file, KryoFlux stream files or a "
                  "directory of them (try --help)";
    return Flux2VrxParse::kError;
  }
  // The default is not 0, so only a rate given on the command line can end here.
  if (o.sampleRate == 0) {
    ToolLine() << "--rate must be above 0";
    return Flux2VrxParse::kError;
  }
  out = std::move(o);
  return Flux2VrxParse::kRun;
}

// The default rate stands here as plain text, so a change to kDefaultVrxRate needs the 25M and the
// 200 ticks worked from it (8 us at 25 MHz) changed by hand.
void printFlux2VrxUsage() {
  std::cout <<
      "Usage: flux2vrx -o OUT.vrx [--rate HZ] [--double-step] INPUT...\n"
      "Converts a flux capture to VRX, for brantor.\n"
      "INPUT is an SCP file, or KryoFlux stream files (NAMENN.S.raw) or a\n"
      "directory of them.\n"
      "\n"
      "  -o, --output FILE   the VRX capture to write\n"
      "  -r, --rate HZ       VRX sample clock, e.g. 25000000 or 25M (default 25M: MFM's\n"
      "                      longest interval at double density, 8 us, is 200 ticks)\n"
      "  --double-step       a 40-track disk captured in an 80-track drive: cylinders\n"
      "                      0, 2, 4, ... become tracks 0, 1, 2, ...; odd ones are passed over\n"
      "\n"
      "Every transition is put on the VRX clock from its own time, so a revolution\n"
      "keeps its length to a tick. Revolutions are the capture's own, cut at its\n"
      "index pulses: the flux before the first pulse is dropped, the flux after the\n"
      "last is the tail. An interval longer than 255 ticks is written as pieces of at\n"
      "most 255 that add up to it; the report counts them.\n"
      "\n"
      "Exit status: 0 when written; 1 when written with sides left out (each named,\n"
      "with why); 2 when the command line or the input could not be used, and\n"
      "nothing was written. An existing OUT.vrx is only ever replaced whole.\n";
}

}  // namespace brantor_tools
