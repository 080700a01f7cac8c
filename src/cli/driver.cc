#include "cli/driver.h"

#include <unistd.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/number_text.h"
#include "cli/settings.h"
#include "input/flux_track.h"
#include "cli/console.h"
#include "input/auto_loader.h"
#include "input/img_loader.h"
#include "input/vrx_loader.h"
#include "output/img_saver.h"
#include "output/udi_saver.h"

namespace {

constexpr const char* kOptionString = "i:o:O:T:S:a:hH:sr:m:w:f:l:";
constexpr const char* kLettersWithArgument = "ioOTSaHrmwfl";

// What the driver holds besides Settings while it reads the options.
struct RunChoices {
  std::unique_ptr<ImgLoader> loader = std::make_unique<Auto_Loader>();
  std::unique_ptr<ImgSaver> saver = std::make_unique<Auto_Saver>();
  std::string trackList = "0-255";
  int sideSelection = 2;
};

// Null for a name the program does not know; names are case-sensitive.
std::unique_ptr<ImgLoader> loaderNamed(const std::string& name) {
  if (name == "vrx") return std::make_unique<VRX_Loader>();
  if (name == "adf") return std::make_unique<ADF_Loader>();
  if (name == "raw") return std::make_unique<RAW_Loader>();
  if (name == "mfm") return std::make_unique<MFM_Loader>();
  return nullptr;
}

std::unique_ptr<ImgSaver> saverNamed(const std::string& name) {
  if (name == "udi") return std::make_unique<UDI_Saver>();
  if (name == "adf") return std::make_unique<ADF_Saver>();
  if (name == "img") return std::make_unique<IMG_Saver>();
  return nullptr;
}

// -1 for a side text the program does not know.
int sideNumber(const std::string& text) {
  if (text == "0") return 0;
  if (text == "1") return 1;
  if (text == "2" || text == "both") return 2;
  return -1;
}

// Writes a driver message and gives the failing exit status.
int fail(const char* message) {
  reportLine(kNoPrefix, message);
  return 1;
}

// Acts on one option of the scan. Returns the exit status when the option
// ends the run, nothing when the scan goes on.
std::optional<int> applyOption(int letter, const char* argument, const char* invocationName,
                               Settings& settings, RunChoices& choices) {
  switch (letter) {
    case 'i':
      settings.inputFormat = argument;
      if (!(choices.loader = loaderNamed(argument))) return fail("Unknown input format.");
      break;
    case 'o':
      settings.outputFormat = argument;
      if (!(choices.saver = saverNamed(argument))) return fail("Unknown output format.");
      break;
    case 'O': settings.outputFileName = argument; break;
    case 'T': choices.trackList = argument; break;
    case 'S':
      choices.sideSelection = sideNumber(argument);
      if (choices.sideSelection < 0) return fail("Wrong side specified.");
      break;
    case 'a': settings.optionA = argument; break;
    case 'h': printUsage(std::cout, invocationName); return 0;
    case 'H': settings.optionH = argument; break;
    case 's': settings.optionS = true; break;
    case 'r': settings.revolution = static_cast<uint8_t>(readInteger(argument) & 0xFFu); break;
    case 'm': settings.optionM = static_cast<int32_t>(readInteger(argument)); break;
    case 'w':
      settings.bitWindow = readFloat(argument);
      // A negative window would turn every interval into a negative count
      // of cells; -0.0 is as good as 0.0, which the decoder accepts.
      if (settings.bitWindow < 0.0f) return fail("Bit window must not be negative.");
      break;
    case 'f': settings.forcedSampleRate = static_cast<int32_t>(readInteger(argument)); break;
    case 'l': settings.optionL = static_cast<int32_t>(readInteger(argument)); break;
    default:  // '?': getopt's error report
      if (optopt != 0 && std::strchr(kLettersWithArgument, optopt)) {
        reportLine(kNoPrefix, std::string("Option -") + static_cast<char>(optopt) +
                                  " requires an argument.");
      } else {
        printUsage(std::cout, invocationName);
      }
      return 1;
  }
  return std::nullopt;
}

// Where -a, -H and -s will act on the loaded tracks; they have no effect yet.
void reservedHook(const Settings&, TrackTable&) {}

}  // namespace

void printUsage(std::ostream& out, const char* invocationName) {
  out << "Brantor v1.0 alpha.\n"
      << "\n"
      << "Usage: " << (invocationName ? invocationName : "")
      << " [options] input_file [input_file [...]]\n"
      << "\n"
      << "Options:\n"
      << "  -i fmt       input format (vrx, adf, raw, mfm)\n"
      << "  -o fmt       output format (udi, adf, img)\n"
      << "  -O filename  output image file name\n"
      << "  -T tracks    load only specified tracks (ex.: 0,40-79)\n"
      << "  -S sides     load only specified sides (0, 1 or 'both' (default))\n"
      << "  -h           show this help\n"
      << "  -r n         use revolution n (1 - default, 0 - all revolutions if possible)\n"
      << "  -w n         set bit window time, sec (0.000002 for DD, 0.000001 for HD)\n"
      << "  -f n         force sample rate, Hz\n";
  out.flush();
}

int runDriver(int argc, char** argv) {
  // getopt would read past an empty argument vector.
  if (argc < 1) return fail("No input files specified. Try '-h' for help.");
  const char* invocationName = argv[0];
  Settings settings;
  RunChoices choices;

  opterr = 0;
  int letter;
  while ((letter = getopt(argc, argv, kOptionString)) != -1) {
    if (auto status = applyOption(letter, optarg, invocationName, settings, choices)) {
      return *status;
    }
  }
  for (int i = optind; i < argc; ++i) settings.inputPaths.push_back(argv[i]);
  if (settings.inputPaths.empty()) return fail("No input files specified. Try '-h' for help.");

  settings.parseTrackList(choices.trackList, choices.sideSelection);
  TrackTable tracks;
  if (!choices.loader->loadAll(settings, tracks)) return 1;

  if (!settings.optionA.empty()) reservedHook(settings, tracks);
  if (!settings.optionH.empty()) reservedHook(settings, tracks);
  if (settings.optionS) reservedHook(settings, tracks);

  if (settings.outputFileName.empty()) return 0;
  return choices.saver->save(settings, tracks) ? 0 : 1;
}
