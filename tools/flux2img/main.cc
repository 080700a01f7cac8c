// flux2img: reads a disk from flux captures into the best sector or UDI
// image that every revolution and window allow.
#include <exception>
#include <iostream>

#include "flux2img/flux2img_options.h"
#include "flux2img/flux2img_run.h"

using namespace brantor_tools;

int main(int argc, char** argv) {
  try {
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
  } catch (const std::exception& e) {
    std::cerr << "flux2img: " << e.what() << "\n";
    return 2;
  }
}
