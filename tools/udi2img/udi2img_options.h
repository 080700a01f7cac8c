// udi2img's command line.
#ifndef TOOLS_UDI2IMG_UDI2IMG_OPTIONS_H_
#define TOOLS_UDI2IMG_UDI2IMG_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

#include "sectors/layout.h"
#include "sectors/sector_image.h"

namespace brantor_tools {

struct Udi2ImgOptions {
  std::string outputPath;
  std::vector<std::string> inputPaths;  // reads of one disk, the preferred first
  ImageFormat format = ImageFormat::kImg;
  std::optional<Layout> layout;         // the geometry of a TRD or IMG file
};

enum class Udi2ImgParse { kRun, kHelp, kError };

Udi2ImgParse parseUdi2ImgOptions(int argc, char** argv, Udi2ImgOptions& out);

void printUdi2ImgUsage();

}  // namespace brantor_tools

#endif  // TOOLS_UDI2IMG_UDI2IMG_OPTIONS_H_
