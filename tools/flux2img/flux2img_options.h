// flux2img's command line.
#ifndef TOOLS_FLUX2IMG_FLUX2IMG_OPTIONS_H_
#define TOOLS_FLUX2IMG_FLUX2IMG_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brantor_tools {

enum class OutputFormat { kUdi, kTrd, kImg, kDsk, kAdf };

struct Flux2ImgOptions {
  std::string outputPath;
  std::string mapPath;  // an SVG map of the image's sectors; empty: none
  std::vector<std::string> capturePaths;  // captures of one disk, the preferred first
  OutputFormat format = OutputFormat::kImg;
  std::optional<std::set<uint32_t>> tracks;  // tracks of the image; empty: every one
  std::optional<uint32_t> side;              // 0 or 1; empty: both
  bool doubleStep = false;                   // cylinders 0, 2, 4 ... are tracks 0, 1, 2 ...
  uint32_t revolutions = 255;                // the most revolutions of a capture tried
};

enum class Flux2ImgParse { kRun, kHelp, kError };

Flux2ImgParse parseFlux2ImgOptions(int argc, char** argv, Flux2ImgOptions& out);

void printFlux2ImgUsage();

const char* formatName(OutputFormat format);

}  // namespace brantor_tools

#endif  // TOOLS_FLUX2IMG_FLUX2IMG_OPTIONS_H_
