#include "buffer_destination.h"

#include <cstring>

#include <jerror.h>

namespace pxljpeg {
namespace {

buffer_destination_mgr* Dest(j_compress_ptr cinfo) {
  return reinterpret_cast<buffer_destination_mgr*>(cinfo->dest);
}

// Copies `n` staged bytes to the caller's buffer, or raises the write error
// when they do not fit in what is left of the capacity.
void CopyOut(j_compress_ptr cinfo, DWORD n) {
  buffer_destination_mgr* d = Dest(cinfo);
  if (d->capacity - d->written < n) ERREXIT(cinfo, JERR_FILE_WRITE);
  std::memcpy(d->output, d->staging, n);
  d->output += n;
  d->written += n;
}

void InitDestination(j_compress_ptr cinfo) {
  buffer_destination_mgr* d = Dest(cinfo);
  d->staging = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                 kStagingBytes * sizeof(JOCTET)));
  d->pub.next_output_byte = d->staging;
  d->pub.free_in_buffer = kStagingBytes;
  d->written = 0;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  buffer_destination_mgr* d = Dest(cinfo);
  CopyOut(cinfo, kStagingBytes);
  d->pub.next_output_byte = d->staging;
  d->pub.free_in_buffer = kStagingBytes;
  return 1;
}

void TermDestination(j_compress_ptr cinfo) {
  const auto n = static_cast<DWORD>(kStagingBytes - Dest(cinfo)->pub.free_in_buffer);
  if (n > 0) CopyOut(cinfo, n);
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
  d->staging = nullptr;
}

DWORD jpeg_buffer_dest_size(j_compress_ptr cinfo) { return Dest(cinfo)->written; }

}  // namespace pxljpeg
