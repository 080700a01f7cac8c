// The loaders: each input format is read by a subclass of ImgLoader.
//
// `loadAll` is shared by all of them: it expands the input paths into regular
// files (a directory is listed one level deep, in listing order) and hands
// each to the subclass's `loadFile`. Every loader prints its own messages.

#ifndef INPUT_IMG_LOADER_H_
#define INPUT_IMG_LOADER_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

struct Settings;
class TrackTable;

class ImgLoader {
 public:
  virtual ~ImgLoader() = default;

  // Loads every input file of `settings` into `tracks`. Returns true when at
  // least one file loaded; prints why not otherwise.
  virtual bool loadAll(const Settings& settings, TrackTable& tracks);

  // Loads one file. Prints its own message on failure and changes `tracks`
  // only on success.
  virtual bool loadFile(const std::string& path, const Settings& settings,
                        TrackTable& tracks) = 0;

  // Appends the regular files named by `inputPaths` to `files`, in order.
  void expandInputs(const std::vector<std::string>& inputPaths,
                    std::vector<std::string>& files);

  // True only if exactly `n` bytes were read into `buffer` (a request for 0
  // bytes is true). Never opens, closes or seeks `file`. The loaders' name
  // for readExactly (input/exact_read.h).
  static bool readExact(std::FILE* file, void* buffer, size_t n);
};

// Formats that can be named on the command line but are not read yet.
class ADF_Loader : public ImgLoader {
 public:
  bool loadFile(const std::string& path, const Settings& settings,
                TrackTable& tracks) override;
};

class MFM_Loader : public ImgLoader {
 public:
  bool loadFile(const std::string& path, const Settings& settings,
                TrackTable& tracks) override;
};

class RAW_Loader : public ImgLoader {
 public:
  bool loadFile(const std::string& path, const Settings& settings,
                TrackTable& tracks) override;
};

#endif  // INPUT_IMG_LOADER_H_
