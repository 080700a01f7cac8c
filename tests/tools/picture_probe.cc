#include "picture_probe.h"

#include <sstream>

namespace brantor_tools::testing {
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

std::string probe() { return "python3 " + quoted(SVG_PROBE); }

}  // namespace

SvgFile readSvg(const std::string& path, const ScratchDir& dir) {
  SvgFile svg;
  const RunResult r = run(probe() + " elements " + quoted(path), dir);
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

Rendering render(const std::string& svgPath, const std::string& pngPath,
                 const std::vector<Pixel>& pixels, const ScratchDir& dir) {
  Rendering out;
  const RunResult convert =
      run("rsvg-convert -f png -o " + quoted(pngPath) + " " + quoted(svgPath), dir);
  if (convert.status != 0) {
    out.problem = "rsvg-convert (Debian package librsvg2-bin): " + convert.err;
    return out;
  }
  std::string points;
  for (const Pixel& p : pixels) points += " " + std::to_string(p.x) + "," + std::to_string(p.y);
  const RunResult r = run(probe() + " pixels " + quoted(pngPath) + points, dir);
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

}  // namespace brantor_tools::testing
