// The library's exports by ordinal.
#include "kernel/ordinals.h"
#include "trapwatch/trapwatch.h"

// Each row gives an ordinal, the export's name and its address; the zero-and-null row closes the
// table.
PXL_EXPORT const PXL_ORDINAL_ENTRY pxl_ordinals[] = {
    {1, "vrt_create_trap_target", reinterpret_cast<void*>(&vrt_create_trap_target)},
    {2, "vrt_create_trap_manager", reinterpret_cast<void*>(&vrt_create_trap_manager)},
    {0, nullptr, nullptr},
};
