// udiinspect's command line.
#ifndef TOOLS_UDIINSPECT_INSPECT_OPTIONS_H_
#define TOOLS_UDIINSPECT_INSPECT_OPTIONS_H_

#include <string>

#include "sectors/layout.h"

namespace brantor_tools {

struct InspectOptions {
  std::string imagePath;
  bool strict = false;       // read as a strict reader: three flagged A1, reference checksum
  bool listRecords = true;
  std::string comparePath;   // raw sector image to compare with
  Layout layout;             // needed with comparePath
  std::string strictCopyPath;
  std::string mapPath;       // SVG map of the sectors
};

enum class InspectParse { kRun, kHelp, kError };

InspectParse parseInspectOptions(int argc, char** argv, InspectOptions& out);

void printInspectUsage();

}  // namespace brantor_tools

#endif  // TOOLS_UDIINSPECT_INSPECT_OPTIONS_H_
