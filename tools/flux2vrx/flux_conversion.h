// A flux capture's sides, one at a time, into a VRX capture.
#ifndef TOOLS_FLUX2VRX_FLUX_CONVERSION_H_
#define TOOLS_FLUX2VRX_FLUX_CONVERSION_H_

#include "flux2vrx/flux2vrx_options.h"

namespace brantor_tools {

// Reads, converts and writes side by side, so that memory holds one side's
// flux at a time. Prints a report and returns the exit status: 0 written,
// 1 written with sides left out, 2 nothing written.
int convertFlux(const Flux2VrxOptions& options);

}  // namespace brantor_tools

#endif  // TOOLS_FLUX2VRX_FLUX_CONVERSION_H_
