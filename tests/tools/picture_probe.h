// What the pictures' tests see: the elements of an SVG file as an XML
// parser reads them, and the pixels of the PNG a real SVG renderer makes of
// it. Both go through tests/tools/svg_probe.py and rsvg-convert.
#ifndef TESTS_TOOLS_PICTURE_PROBE_H_
#define TESTS_TOOLS_PICTURE_PROBE_H_

#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace brantor_tools::tool_tests {

struct SvgElement {
  std::string tag;
  std::string fill;
  double x = 0.0, y = 0.0, width = 0.0, height = 0.0, x1 = 0.0;
  std::string title;  // or, for an element without one, its text
};

struct SvgFile {
  bool wellFormed = false;
  std::string problem;  // the parser's complaint
  double width = 0.0, height = 0.0;
  std::map<std::string, SvgElement> byId;
};

SvgFile readSvg(const std::string& path, const ScratchDir& dir);

struct Pixel {
  int x = 0, y = 0;
};

struct Rendering {
  bool ok = false;
  std::string problem;
  int width = 0, height = 0;
  std::vector<std::string> colours;  // "#rrggbb", one per pixel asked for
};

// Why pictures cannot be rendered here (rsvg-convert is not installed), or
// empty when they can. A test skips its rendering with this reason.
std::string renderingUnavailable();

// Renders `svgPath` at its own size with rsvg-convert into `pngPath` and
// reads the pixels back.
Rendering render(const std::string& svgPath, const std::string& pngPath,
                 const std::vector<Pixel>& pixels, const ScratchDir& dir);

// The pixel in the middle of a rect.
Pixel centreOf(const SvgElement& rect);

}  // namespace brantor_tools::tool_tests

#endif  // TESTS_TOOLS_PICTURE_PROBE_H_
