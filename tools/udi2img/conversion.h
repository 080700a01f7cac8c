// A run of udi2img: read the images, merge them, write the sector image
// and report.
#ifndef TOOLS_UDI2IMG_CONVERSION_H_
#define TOOLS_UDI2IMG_CONVERSION_H_

#include "udi2img/udi2img_options.h"

namespace brantor_tools {

// Returns the exit status: 0 every expected sector good and every sector
// found held; 1 written with sectors bad, missing, in conflict, left out or
// held in another track's place; 2 nothing written.
int convertImages(const Udi2ImgOptions& options);

}  // namespace brantor_tools

#endif  // TOOLS_UDI2IMG_CONVERSION_H_
