// A scoped temporary directory for tests: created empty, removed with
// everything in it when the object goes away.

#ifndef SUPPORT_TEMP_DIR_H_
#define SUPPORT_TEMP_DIR_H_

#include <cstdint>
#include <string>
#include <vector>

class TempDir {
 public:
  // Creates a fresh directory under $TMPDIR (or /tmp). Aborts the test
  // program if that fails: no test can run meaningfully without it.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's path, without a trailing "/".
  const std::string& path() const { return path_; }

  // path() + "/" + name; nothing is created.
  std::string file(const std::string& name) const;

  // Writes `bytes` to the file `name` in the directory (replacing it) and
  // returns its full path. Aborts if the file cannot be written.
  std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::string writeFile(const std::string& name, const std::string& text) const;

  // Creates the subdirectory `name` and returns its full path.
  std::string makeDir(const std::string& name) const;

 private:
  std::string path_;
};

#endif  // SUPPORT_TEMP_DIR_H_
