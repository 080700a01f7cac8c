// udi2img: writes the sectors of a disk held in UDI images as a TRD, raw
// IMG or Extended DSK image, merging several revolutions.
#include "base/guarded_main.h"
#include "base/heap_tuning.h"
#include "udi2img/conversion.h"
#include "udi2img/udi2img_options.h"

using namespace brantor_tools;

namespace {

int runUdi2Img(int argc, char** argv) {
  keepFreedHeap();
  Udi2ImgOptions options;
  switch (parseUdi2ImgOptions(argc, argv, options)) {
    case Udi2ImgParse::kHelp:
      printUdi2ImgUsage();
      return 0;
    case Udi2ImgParse::kError:
      return 2;
    case Udi2ImgParse::kRun:
      break;
  }
  return convertImages(options);
}

}  // namespace

int main(int argc, char** argv) { return runGuarded("udi2img", runUdi2Img, argc, argv); }
