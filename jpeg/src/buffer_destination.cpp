#include "buffer_destination.h"

#include <jerror.h>

namespace pxljpeg {
namespace {

buffer_destination_mgr* Dest(j_compress_ptr cinfo) {
  return reinterpret_cast<buffer_destination_mgr*>(cinfo->dest);
}

// libjpeg writes a byte and then, when no room is left, asks for more: a
// full buffer is followed by a one-byte sink, and a byte written there is a
// byte past the capacity. The stream that ends with the buffer just full
// fits; one that writes into the sink and asks again does not.
void UseSink(buffer_destination_mgr* d) {
  d->full = true;
  d->pub.next_output_byte = &d->sink;
  d->pub.free_in_buffer = 1;
}

void InitDestination(j_compress_ptr cinfo) {
  buffer_destination_mgr* d = Dest(cinfo);
  d->written = 0;
  d->full = false;
  d->pub.next_output_byte = d->output;
  d->pub.free_in_buffer = d->capacity;
  if (d->capacity == 0) UseSink(d);
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  buffer_destination_mgr* d = Dest(cinfo);
  if (d->full) ERREXIT(cinfo, JERR_FILE_WRITE);
  UseSink(d);
  return 1;
}

void TermDestination(j_compress_ptr cinfo) {
  buffer_destination_mgr* d = Dest(cinfo);
  d->written = d->full ? d->capacity : static_cast<DWORD>(d->capacity - d->pub.free_in_buffer);
}

}  // namespace

void jpeg_buffer_dest(j_compress_ptr cinfo, JOCTET* output, DWORD capacity) {
  if (cinfo->dest == nullptr) {
    cinfo->dest = static_cast<jpeg_destination_mgr*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT,
                                   sizeof(buffer_destination_mgr)));
  }
  buffer_destination_mgr* d = Dest(cinfo);
  d->pub.init_destination = InitDestination;
  d->pub.empty_output_buffer = EmptyOutputBuffer;
  d->pub.term_destination = TermDestination;
  d->pub.next_output_byte = nullptr;
  d->pub.free_in_buffer = 0;
  d->output = output;
  d->written = 0;
  d->capacity = capacity;
  d->full = false;
}

DWORD jpeg_buffer_dest_size(j_compress_ptr cinfo) { return Dest(cinfo)->written; }

}  // namespace pxljpeg
