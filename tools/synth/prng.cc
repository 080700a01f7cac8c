#include "synth/prng.h"

#include <cmath>
#include <numbers>

namespace brantor_tools {

uint64_t Prng::derive(uint64_t seed, uint64_t stream) {
  // splitmix64 finaliser: neighbouring streams get unrelated seeds.
  uint64_t z = seed + (stream + 1) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double Prng::uniform() {
  return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

// Box-Muller; each pair of uniforms yields two independent normals.
double Prng::gaussian() {
  if (haveSpare_) {
    haveSpare_ = false;
    return spare_;
  }
  const double u1 = 1.0 - uniform();  // (0, 1]: log stays finite
  const double u2 = uniform();
  const double radius = std::sqrt(-2.0 * std::log(u1));
  const double angle = 2.0 * std::numbers::pi * u2;
  spare_ = radius * std::sin(angle);
  haveSpare_ = true;
  return radius * std::cos(angle);
}

}  // namespace brantor_tools
