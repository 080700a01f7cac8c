// libFuzzer target for the whole conversion: any file, read as a VRX
// capture, loads and converts into a UDI image without a crash, a leak or
// an unbounded allocation.
//
// Input: 1 byte choosing the bit window and the revolution, then the bytes
// of the capture file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/settings.h"
#include "input/flux_track.h"
#include "input/vrx_loader.h"
#include "output/udi_saver.h"

namespace {

const float kWindows[] = {2e-6f, 1e-6f, 4e-6f, 1e-9f, 0.0f, 1e30f, 1e-30f, 3e-7f};

std::string captureFile() {
  return "/tmp/brantor-fuzz-" + std::to_string(getpid()) + ".vrx";
}

bool writeCapture(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string path = captureFile();
  if (!writeCapture(path, data + 1, size - 1)) return 0;

  Settings settings;
  settings.trackSelection.fill(1);
  settings.bitWindow = kWindows[data[0] & 7];
  settings.revolution = static_cast<uint8_t>(data[0] >> 3);
  settings.outputFileName = "/dev/null";

  // The program's messages are not what is tested here.
  std::ostringstream sink;
  std::streambuf* err = std::cerr.rdbuf(sink.rdbuf());
  std::streambuf* out = std::cout.rdbuf(sink.rdbuf());
  TrackTable tracks;
  if (VRX_Loader().loadFile(path, settings, tracks)) UDI_Saver().save(settings, tracks);
  std::cerr.rdbuf(err);
  std::cout.rdbuf(out);
  std::remove(path.c_str());
  return 0;
}
