// Reading the numbers of the command line, as atoi and atof read them but
// without their undefined behaviour on values that do not fit.

#ifndef CLI_NUMBER_TEXT_H_
#define CLI_NUMBER_TEXT_H_

#include <cstdint>

// Reads `text` as atoi does (leading white space, an optional sign, decimal
// digits up to the first other character; no digits gives 0), but keeps the
// value modulo 2^32, so any length of digits is safe. Callers take the low
// bits they need or reinterpret the result as signed.
uint32_t readInteger(const char* text);

// Reads `text` as atof does and rounds the result to the nearest float.
// Values beyond the float range become infinities of their sign; NaN stays NaN.
float readFloat(const char* text);

// `value` rounded to the nearest float (ties to even), defined for every
// double: beyond the largest float it gives an infinity of the same sign.
float nearestFloat(double value);

#endif  // CLI_NUMBER_TEXT_H_
