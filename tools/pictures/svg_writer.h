// Builds an SVG picture as text: no library, so the tools stay
// self-contained and the file renders in any browser or SVG renderer.
// Coordinates are user units, one pixel each at the picture's own size.
#ifndef TOOLS_PICTURES_SVG_WRITER_H_
#define TOOLS_PICTURES_SVG_WRITER_H_

#include <sstream>
#include <string>
#include <utility>

namespace brantor_tools {

// Optional parts of an element. An empty field is left out.
struct SvgExtras {
  std::string id;
  std::string title;      // a tooltip, and a name a test can find it by
  std::string dash;       // stroke-dasharray, e.g. "4 3"
  std::string anchor;     // text-anchor: start, middle or end
  std::string transform;  // e.g. "rotate(-90 20 200)"
  std::string weight;     // font-weight

  SvgExtras& withId(std::string v) { id = std::move(v); return *this; }
  SvgExtras& withTitle(std::string v) { title = std::move(v); return *this; }
  SvgExtras& withDash(std::string v) { dash = std::move(v); return *this; }
  SvgExtras& withAnchor(std::string v) { anchor = std::move(v); return *this; }
  SvgExtras& withTransform(std::string v) { transform = std::move(v); return *this; }
  SvgExtras& withWeight(std::string v) { weight = std::move(v); return *this; }
};

class SvgWriter {
 public:
  // Opens the document with its size and a white background.
  SvgWriter(double width, double height);

  void rect(double x, double y, double width, double height, const std::string& fill,
            const SvgExtras& extras = {}, const std::string& stroke = "");
  void line(double x1, double y1, double x2, double y2, const std::string& stroke,
            double strokeWidth, const SvgExtras& extras = {});
  void text(double x, double y, const std::string& content, double size,
            const std::string& fill = "#000000", const SvgExtras& extras = {});

  // The finished document; the writer takes no more elements after it.
  std::string finish();

 private:
  void close(const SvgExtras& extras, const char* element);

  std::ostringstream out_;
};

// Text with the five characters XML reserves written as entities, and
// anything XML does not allow (control bytes, broken UTF-8) as '?'.
std::string xmlEscaped(const std::string& text);

}  // namespace brantor_tools

#endif  // TOOLS_PICTURES_SVG_WRITER_H_
