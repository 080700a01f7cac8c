// flux2vrx: converts an SCP file or a KryoFlux stream set to a VRX capture.
#include "base/guarded_main.h"
#include "flux2vrx/flux2vrx_options.h"
#include "flux2vrx/flux_conversion.h"

using namespace brantor_tools;

namespace {

int runFlux2Vrx(int argc, char** argv) {
  Flux2VrxOptions options;
  switch (parseFlux2VrxOptions(argc, argv, options)) {
    case Flux2VrxParse::kHelp:
      printFlux2VrxUsage();
      return 0;
    case Flux2VrxParse::kError:
      return 2;
    case Flux2VrxParse::kRun:
      break;
  }
  return convertFlux(options);
}

}  // namespace

// Guarded: the shared readers' messages then say which tool speaks, and
// anything thrown ends the run with a message and status 2.
int main(int argc, char** argv) { return runGuarded("flux2vrx", runFlux2Vrx, argc, argv); }
