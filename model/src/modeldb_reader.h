// A bounds-checked reader over a MODELFILE's cursor with a sticky status: the
// first failed read sets the status, and every later read yields zeros, so a
// decoder reads its fields in order and checks once where it must.
#pragma once

#include "model/modeldb.h"

namespace modeldb {

class Reader {
 public:
  explicit Reader(MODELFILE* file) : file_(file) {}
  MODELFILE* file() const { return file_; }
  WORD status() const { return status_; }
  bool ok() const { return status_ == MODEL_OK; }
  void Fail(WORD status) {
    if (status_ == MODEL_OK) status_ = status;
  }
  DWORD cursor() const { return file_->cursor; }
  // Bytes left between the cursor and the end of the file.
  DWORD left() const { return file_->size - file_->cursor; }

  void Bytes(void* out, DWORD n) {
    if (ok()) Fail(ReadModelBytes(file_, out, n));
  }
  BYTE U8() {
    BYTE v = 0;
    Bytes(&v, 1);
    return ok() ? v : 0;
  }
  WORD U16() {
    BYTE b[2] = {};
    Bytes(b, 2);
    return ok() ? static_cast<WORD>(b[0] | b[1] << 8) : 0;
  }
  DWORD U32() {
    BYTE b[4] = {};
    Bytes(b, 4);
    return ok() ? static_cast<DWORD>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<DWORD>(b[3]) << 24) : 0;
  }
  void Skip(DWORD n) {
    if (!ok()) return;
    if (n > left()) Fail(MODEL_NOT_FOUND);
    else file_->cursor += n;
  }
  void SeekTo(DWORD offset) {
    if (ok()) Fail(SeekModel(file_, 0, static_cast<LONG>(offset > 0x7FFFFFFFu ? 0xFFFFFFFFu : offset)));
  }

 private:
  MODELFILE* file_;
  WORD status_ = MODEL_OK;
};

// Gives a file just loaded its index (none without memory for it: the
// file is then scanned), and frees it with the file (modeldb_index.h).
void MakeIndex(MODELFILE* file);
void FreeIndex(MODELFILE* file);

// Position of a section kind in the directory, or -1.
int SectionPosition(int kind);
// Moves the reader to the count of the given section of its own file's
// directory (the section's data, at O + 4).
void SeekSection(Reader& r, int kind);

}  // namespace modeldb
