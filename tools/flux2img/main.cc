// flux2img: reads a disk from flux captures into the best sector or UDI
// image that every revolution and window allow.
#include "base/guarded_main.h"
#include "flux2img/flux2img_options.h"
#include "flux2img/flux2img_run.h"

using namespace brantor_tools;

namespace {

int runFlux2ImgTool(int argc, char** argv) {
  Flux2ImgOptions options;
  switch (parseFlux2ImgOptions(argc, argv, options)) {
    case Flux2ImgParse::kHelp:
      printFlux2ImgUsage();
      return 0;
    case Flux2ImgParse::kError:
      return 2;
    case Flux2ImgParse::kRun:
      break;
  }
  return runFlux2Img(options);
}

}  // namespace

// Guarded: the shared readers' messages then say which tool speaks, and
// anything thrown ends the run with a message and status 2.
int main(int argc, char** argv) { return runGuarded("flux2img", runFlux2ImgTool, argc, argv); }
