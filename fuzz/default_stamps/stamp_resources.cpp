// The resource library the default-watermark target gives the driver: an
// empty directory that the target fills at run time with the real resource
// library's entries and the "RCWM" resources of each input.
#include "user/resources.h"

extern "C" {
__attribute__((visibility("default"))) PxlResourceEntry pxl_resource_directory[8192];
}
