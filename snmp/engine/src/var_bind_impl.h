// What the decoder asks of the bindings beyond their interface: bindings made
// in a message's shared block, and room in a list for the bindings a message
// brings.
#pragma once

#include <cstddef>

#include "basekit/memory.h"
#include "snmpeng/objects.h"

// The room one binding takes in a shared block.
size_t vrs_var_bind_room();
// A binding made in `block` with an empty identifier made there too (none
// when the block has no room for it), released like any other; NULL when
// the block has no room left.
IVrsVarBind* vrs_make_var_bind_in(vrc::SharedBlock* block);
// Makes room for n bindings in a list of this library (others are left as
// they are); a failure only leaves the list to grow as it fills.
void vrs_reserve_var_binds(IVrsVarBindList* list, size_t n);
