// Prints the path the wide loops of this build take on this processor
// (plain, avx2 or avx512), for the bench scripts to say what they timed.
#include <iostream>

#include "mfm/vector_path.h"

int main() {
  std::cout << vectorPathName(vectorPath()) << "\n";
  return 0;
}
