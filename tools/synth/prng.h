// Reproducible random numbers. The engine's output is fixed by the C++
// standard; the distributions of <random> are not, so the few we need are
// written here to keep a --seed meaning the same capture on every library.
#ifndef TOOLS_SYNTH_PRNG_H_
#define TOOLS_SYNTH_PRNG_H_

#include <cstdint>
#include <random>

namespace brantor_tools {

class Prng {
 public:
  explicit Prng(uint64_t seed) : engine_(seed) {}

  // A seed for an independent stream, so that e.g. track 5 gets the same
  // noise whether or not tracks 0 to 4 were synthesized too.
  static uint64_t derive(uint64_t seed, uint64_t stream);

  uint8_t byte() { return static_cast<uint8_t>(engine_() >> 56); }
  double uniform();   // [0, 1)
  double gaussian();  // mean 0, standard deviation 1

 private:
  std::mt19937_64 engine_;
  bool haveSpare_ = false;
  double spare_ = 0.0;
};

}  // namespace brantor_tools

#endif  // TOOLS_SYNTH_PRNG_H_
