#include "picture_probe.h"

#include <sstream>

namespace brantor_tools::tool_tests {
namespace {

std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

double number(const std::string& text) { return text.empty() ? 0.0 : std::stod(text); }

// The probe script, run by the python3 in PATH.
Command probe(const std::string& what) {
  return Command(onPath("python3")).arg(SVG_PROBE).arg(what);
}

}  // namespace

SvgFile readSvg(const std::string& path, const ScratchDir&) {
  SvgFile svg;
  const RunResult r = probe("elements").arg(path).run();
  if (r.status != 0) {
    svg.problem = r.err;
    return svg;
  }
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = fieldsOf(line);
    if (f.size() == 3 && f[0] == "size") {
      svg.width = number(f[1]);
      svg.height = number(f[2]);
    } else if (f.size() == 9) {
      svg.byId[f[0]] = SvgElement{f[1], f[2], number(f[3]), number(f[4]), number(f[5]),
                                  number(f[6]), number(f[7]), f[8]};
    }
  }
  svg.wellFormed = true;
  return svg;
}

std::string renderingUnavailable() {
  if (!onPath("rsvg-convert").empty()) return "";
  return "rsvg-convert is not installed (Debian package librsvg2-bin): the picture was checked "
         "as XML but not rendered";
}

Rendering render(const std::string& svgPath, const std::string& pngPath,
                 const std::vector<Pixel>& pixels, const ScratchDir&) {
  Rendering out;
  const RunResult convert =
      Command(onPath("rsvg-convert")).options("-f png -o").arg(pngPath).arg(svgPath).run();
  if (convert.status != 0) {
    out.problem = "rsvg-convert (Debian package librsvg2-bin): " + convert.err;
    return out;
  }
  Command pixelsOf = probe("pixels");
  pixelsOf.arg(pngPath);
  for (const Pixel& p : pixels) pixelsOf.arg(std::to_string(p.x) + "," + std::to_string(p.y));
  const RunResult r = pixelsOf.run();
  if (r.status != 0) {
    out.problem = r.err;
    return out;
  }
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = fieldsOf(line);
    if (f.size() == 3 && f[0] == "size") {
      out.width = std::stoi(f[1]);
      out.height = std::stoi(f[2]);
    } else if (f.size() == 1) {
      out.colours.push_back(f[0]);
    }
  }
  out.ok = out.colours.size() == pixels.size();
  return out;
}

Pixel centreOf(const SvgElement& rect) {
  return Pixel{static_cast<int>(rect.x + rect.width / 2), static_cast<int>(rect.y + rect.height / 2)};
}

}  // namespace brantor_tools::tool_tests
