// The module the targets that run the linked-in user-interface library
// start it from: an empty resource directory that the target fills at run
// time (fuzz/common/ui_resources.h) with the real resource library's
// entries and its own.
#include "user/resources.h"

extern "C" {
__attribute__((visibility("default"))) PxlResourceEntry pxl_resource_directory[8192];
}
