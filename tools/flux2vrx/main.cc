// flux2vrx: converts an SCP file or a KryoFlux stream set to a VRX capture.
#include <exception>
#include <iostream>

#include "flux2vrx/flux2vrx_options.h"
#include "flux2vrx/flux_conversion.h"

using namespace brantor_tools;

int main(int argc, char** argv) {
  try {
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
  } catch (const std::exception& e) {
    std::cerr << "flux2vrx: " << e.what() << "\n";
    return 2;
  }
}
