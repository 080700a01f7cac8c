/*
 * Appends SVG elements as text to one stream, in call order, which is also the painting order. The
 * constructor writes the root element, each drawing call adds one element, and finish() closes the
 * root and returns the text. Strings pass through xmlEscaped() and numbers through number(), so
 * what callers hand in cannot break the markup.
 */
#include "pictures/svg_writer.h"

#include <locale>

namespace brantor_tools {
namespace {

std::string number(double value) {
  std::ostringstream s;
  s.imbue(std::locale::classic());  // a decimal point, whatever the user's locale
  s.setf(std::ios::fixed);
  // Two decimals in fixed notation: 1.5 becomes "1.50", and large values get no exponent.
  s.precision(2);
  s << value;
  return s.str();
}

// An empty value drops the whole attribute; that is how unset extras and rect()'s default stroke
// vanish from the output.
std::string attribute(const char* name, const std::string& value) {
  return value.empty() ? "" : std::string(" ") + name + "=\"" + xmlEscaped(value) + "\"";
}

// Unlike the string overload, this one always writes the attribute, since 0 is a real coordinate.
std::string attribute(const char* name, double value) {
  return std::string(" ") + name + "=\"" + number(value) + "\"";
}

// The title is absent here because it is written as a child element, not as an attribute.
std::string common(const SvgExtras& e) {
  return attribute("id", e.id) + attribute("stroke-dasharray", e.dash) +
         attribute("text-anchor", e.anchor) + attribute("transform", e.transform) +
         attribute("font-weight", e.weight);
}

// The bounds check makes a sequence cut off by the end of the string fail like any other broken
// one.
bool inRange(const std::string& s, size_t at, unsigned low, unsigned high) {
  if (at >= s.size()) return false;
  const auto c = static_cast<unsigned char>(s[at]);
  return c >= low && c <= high;
}

// Bytes of the character at `at` if XML 1.0 allows it there, else 0: file
// names may hold control bytes or broken UTF-8, which no parser accepts.
// Ranges as Unicode's table of well-formed UTF-8 sequences gives them.
size_t xmlCharLength(const std::string& s, size_t at) {
  // Reads without a bounds check, so `at` must lie inside the string.
  const auto c = static_cast<unsigned char>(s[at]);
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
  if (c < 0x80) return 1;
  // C0 and C1 are left out: they could only start an overlong form of an ASCII character.
  if (c >= 0xC2 && c <= 0xDF) return inRange(s, at + 1, 0x80, 0xBF) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // After E0, a second byte below A0 would be an overlong form of a character that fits in two
    // bytes.
    const unsigned low = c == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = c == 0xED ? 0x9F : 0xBF;  // no surrogates
    if (!inRange(s, at + 1, low, high) || !inRange(s, at + 2, 0x80, 0xBF)) return 0;
    // U+FFFE and U+FFFF are not characters to XML.
    const bool notChar = c == 0xEF && inRange(s, at + 1, 0xBF, 0xBF) && inRange(s, at + 2, 0xBE, 0xBF);
    return notChar ? 0 : 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    // F0 needs at least 90 to rule out overlong forms, and F4 at most 8F to stay within U+10FFFF.
    const unsigned low = c == 0xF0 ? 0x90 : 0x80;
    const unsigned high = c == 0xF4 ? 0x8F : 0xBF;
    return inRange(s, at + 1, low, high) && inRange(s, at + 2, 0x80, 0xBF) &&
                   inRange(s, at + 3, 0x80, 0xBF)
               ? 4
               : 0;
  }
  // What is left is a continuation byte with no lead, C0, C1, or F5 and above.
  return 0;
}

}  // namespace

SvgWriter::SvgWriter(double width, double height) {
  out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\""
       << attribute("width", width) << attribute("height", height) << " viewBox=\"0 0 "
       << number(width) << " " << number(height)
       // Bars and cells side by side: blended edges would read as gaps.
       << "\" font-family=\"sans-serif\" shape-rendering=\"crispEdges\">\n";
  // Comes before any caller's element, so everything else is painted over it.
  rect(0, 0, width, height, "#ffffff");
}

// Ends a start tag that the caller left open after its attributes: self-closed without a title,
// otherwise with the title as a child and a matching end tag for `element`.
void SvgWriter::close(const SvgExtras& extras, const char* element) {
  if (extras.title.empty()) {
    out_ << "/>\n";
    return;
  }
  out_ << "><title>" << xmlEscaped(extras.title) << "</title></" << element << ">\n";
}

void SvgWriter::rect(double x, double y, double width, double height, const std::string& fill,
                     const SvgExtras& extras, const std::string& stroke) {
  out_ << "<rect" << attribute("x", x) << attribute("y", y) << attribute("width", width)
       << attribute("height", height) << attribute("fill", fill) << attribute("stroke", stroke)
       << common(extras);
  close(extras, "rect");
}

void SvgWriter::line(double x1, double y1, double x2, double y2, const std::string& stroke,
                     double strokeWidth, const SvgExtras& extras) {
  out_ << "<line" << attribute("x1", x1) << attribute("y1", y1) << attribute("x2", x2)
       << attribute("y2", y2) << attribute("stroke", stroke)
       << attribute("stroke-width", strokeWidth) << common(extras);
  close(extras, "line");
}

void SvgWriter::text(double x, double y, const std::string& content, double size,
                     const std::string& fill, const SvgExtras& extras) {
  out_ << "<text" << attribute("x", x) << attribute("y", y) << attribute("font-size", size)
       << attribute("fill", fill) << common(extras) << ">";
  // Text has content of its own and so cannot use close(); the title goes ahead of that content as
  // the first child.
  if (!extras.title.empty()) out_ << "<title>" << xmlEscaped(extras.title) << "</title>";
  out_ << xmlEscaped(content) << "</text>\n";
}

std::string SvgWriter::finish() {
  out_ << "</svg>\n";
  return out_.str();
}

std::string xmlEscaped(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t length = xmlCharLength(text, i);
    if (length == 0) {
      out += '?';
      // Skips one byte only, so that the next is judged by itself: C3 followed by 'A' gives "?A",
      // and the 'A' survives.
      ++i;
      continue;
    }
    // Looking at the first byte is enough: the lead byte of a longer character is never ASCII, so
    // it falls to the default, which copies the whole sequence.
    switch (text[i]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.append(text, i, length);
    }
    i += length;
  }
  return out;
}

}  // namespace brantor_tools
