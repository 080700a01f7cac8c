/*
 * Makes a uniquely named directory, builds paths under it and deletes the whole tree at the end.
 * Failures to create or write end in abortWith; abort runs no destructors, so the directory then
 * stays behind.
 */
#include "support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

[[noreturn]] void abortWith(const std::string& what) {
  std::fprintf(stderr, "TempDir: %s\n", what.c_str());
  std::abort();
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/brantor-test-XXXXXX";
  // mkdtemp replaces the six X in place, so pattern holds the real path afterwards.
  if (!::mkdtemp(pattern.data())) abortWith("cannot create " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;  // a failed clean-up must not fail the test
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

std::string TempDir::writeFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
  return writeFile(name, std::string(bytes.begin(), bytes.end()));
}

std::string TempDir::writeFile(const std::string& name, const std::string& text) const {
  std::string full = file(name);
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) abortWith("cannot write " + full);
  return full;
}

std::string TempDir::makeDir(const std::string& name) const {
  std::string full = file(name);
  std::error_code error;
  // create_directory also returns false, with no error set, when the directory already exists, so
  // using a name twice aborts.
  if (!std::filesystem::create_directory(full, error)) abortWith("cannot create " + full);
  return full;
}
