// The default loader: recognises each input file by its first four bytes
// and hands it to the loader of that format.

#ifndef INPUT_AUTO_LOADER_H_
#define INPUT_AUTO_LOADER_H_

#include <string>

#include "input/img_loader.h"

class Auto_Loader : public ImgLoader {
 public:
  // A file that cannot be opened is passed over silently; one of no known
  // format is reported. Otherwise the format's loader decides.
  bool loadFile(const std::string& path, const Settings& settings,
                TrackTable& tracks) override;
};

#endif  // INPUT_AUTO_LOADER_H_
