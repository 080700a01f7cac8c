// Tests of the wide loops run once for each form (plain, AVX2, AVX-512):
// a form this processor cannot run is a skip that says so, never a pass.

#ifndef SUPPORT_VECTOR_PATHS_H_
#define SUPPORT_VECTOR_PATHS_H_

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "mfm/vector_path.h"

// Tests print the path by its name, not its byte.
inline void PrintTo(VectorPath path, std::ostream* out) { *out << vectorPathName(path); }

namespace vector_test {

// Takes a path for one test, then gives back the one taken before.
class TakenPath {
 public:
  explicit TakenPath(VectorPath path) : before_(vectorPath()) { takeVectorPathForTests(path); }
  ~TakenPath() { takeVectorPathForTests(before_); }
  TakenPath(const TakenPath&) = delete;
  TakenPath& operator=(const TakenPath&) = delete;

 private:
  VectorPath before_;
};

// A fixture whose parameter is the path its test takes.
class OnEveryPath : public testing::TestWithParam<VectorPath> {
 protected:
  void SetUp() override {
    if (!canTakeVectorPath(GetParam())) {
      GTEST_SKIP() << "not run: this processor cannot take the " << vectorPathName(GetParam())
                   << " path";
    }
    taken_.emplace(GetParam());
  }
  void TearDown() override { taken_.reset(); }

 private:
  std::optional<TakenPath> taken_;
};

inline std::string pathName(const testing::TestParamInfo<VectorPath>& info) {
  return vectorPathName(info.param);
}

}  // namespace vector_test

#endif  // SUPPORT_VECTOR_PATHS_H_
