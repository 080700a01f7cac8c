// The program's guard against writing its image over what it reads.

#ifndef OUTPUT_OUTPUT_IS_AN_INPUT_H_
#define OUTPUT_OUTPUT_IS_AN_INPUT_H_

struct Settings;

// Whether `outputFileName` is a regular file that is one of the input files
// (given directly, or found in a directory given as input).
bool outputIsAnInput(const Settings& settings);

#endif  // OUTPUT_OUTPUT_IS_AN_INPUT_H_
