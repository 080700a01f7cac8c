// A run of flux2img: load the captures, read every side as well as its
// flux allows, write the image and report.
#ifndef TOOLS_FLUX2IMG_FLUX2IMG_RUN_H_
#define TOOLS_FLUX2IMG_FLUX2IMG_RUN_H_

#include "flux2img/flux2img_options.h"

namespace brantor_tools {

// Returns the exit status: 0 every sector expected good, 1 written with
// some bad, missing or in conflict, 2 nothing written.
int runFlux2Img(const Flux2ImgOptions& options);

}  // namespace brantor_tools

#endif  // TOOLS_FLUX2IMG_FLUX2IMG_RUN_H_
