// The print server's forms: the built-in forms in their fixed order, then
// the forms added, in the order they were added. A form keeps its place
// when it is changed; a deleted form leaves the others in their order.
#include <cstddef>

#include "builtin_forms.h"
#include "handles.h"
#include "kernel/last_error.h"
#include "packer.h"

using pxl::sysdb::Fold;
using pxl::sysdb::Statement;
using pxl::sysdb::Transaction;
using pxl::sysdb::WideView;

namespace pxl::spooler {
namespace {

// The spl_meta row whose presence records that the built-in forms have been put into the database.
constexpr char16_t kSeededMark[] = u"forms_seeded";

bool Seeded(const Transaction& txn) {
  Statement st(txn, "SELECT 1 FROM spl_meta WHERE name = ?");
  return st.Bind(1, std::u16string_view(kSeededMark)).Step();
}

// Fills the built-in forms into a new database, once.
DWORD EnsureBuiltinForms() {
  {
    // A read transaction answers the common, already seeded case without taking a write
    // transaction.
    Transaction txn(Transaction::Kind::kRead);
    if (!txn.Ok()) return txn.Error();
    if (Seeded(txn)) return ERROR_SUCCESS;
  }
  Transaction txn(Transaction::Kind::kWrite);
  if (!txn.Ok()) return txn.Error();
  // Checked again under the write transaction, because another caller may have seeded between the
  // read above and this one; without it the mark insert would run twice.
  if (Seeded(txn)) return ERROR_SUCCESS;
  // Each built-in form's imageable area is its whole sheet, from 0,0 to cx,cy. OR IGNORE skips a
  // row that conflicts with one already there instead of failing the seeding.
  Statement st(txn,
               "INSERT OR IGNORE INTO spl_forms(fold, name, flags, cx, cy, left_, top_, right_, bottom_) "
               "VALUES(?, ?, ?, ?, ?, 0, 0, ?, ?)");
  // Rows go in in array order, which is the order EnumFormsW's ORDER BY id gives back.
  for (const BuiltinForm& form : kBuiltinForms) {
    st.Reset();
    std::u16string_view name(form.name);
    st.Bind(1, Fold(name)).Bind(2, name).Bind(3, FORM_BUILTIN).Bind(4, form.cx).Bind(5, form.cy);
    st.Bind(6, form.cx).Bind(7, form.cy);
    // A failure returns before the mark is written and before Commit, so a later call finds no
    // mark and seeds again.
    if (!st.Run()) return ERROR_CANTWRITE;
  }
  Statement mark(txn, "INSERT INTO spl_meta(name, value) VALUES(?, 1)");
  if (!mark.Bind(1, std::u16string_view(kSeededMark)).Run()) return ERROR_CANTWRITE;
  // The mark is inserted in the same transaction as the forms, so the mark and the forms are
  // committed together.
  return txn.Commit() ? ERROR_SUCCESS : txn.Error();
}

// A form as given by a caller: a name, a positive size and an imageable
// area inside it.
DWORD CheckForm(DWORD level, const FORM_INFO_1W* form) {
  if (level != 1) return ERROR_INVALID_LEVEL;
  if (!form) return ERROR_INVALID_PARAMETER;
  if (WideView(form->pName).empty()) return ERROR_INVALID_FORM_NAME;
  const RECTL& a = form->ImageableArea;
  // The area may touch the sheet's edges but must have width and height. Example: size 100 by 200
  // with area 0,0,100,200 passes, while right 101, or left equal to right, gives
  // ERROR_INVALID_FORM_SIZE.
  if (form->Size.cx <= 0 || form->Size.cy <= 0 || a.left < 0 || a.top < 0 || a.right <= a.left ||
      a.bottom <= a.top || a.right > form->Size.cx || a.bottom > form->Size.cy)
    return ERROR_INVALID_FORM_SIZE;
  return ERROR_SUCCESS;
}

// The checks every form call makes on its handle; `change` for the calls
// that change the forms (administrators only).
PrinterHandle* FormHandle(HANDLE h, bool change) {
  PrinterHandle* handle = Lookup(h);
  if (!handle) return nullptr;
  // A server handle (printer 0) needs the server's administer right; a printer handle needs the
  // printer's.
  const ACCESS_MASK admin = handle->printer ? PRINTER_ACCESS_ADMINISTER : SERVER_ACCESS_ADMINISTER;
  if (change && !(handle->access & admin)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Access is checked before seeding, so a refused change never seeds the database, while any
  // accepted form call seeds it on first use.
  if (DWORD e = EnsureBuiltinForms()) {
    SetLastError(e);
    return nullptr;
  }
  return handle;
}

// Reads a row in kFormColumns order: column 0 is the name, 1 the flags, 2 and 3 the size, and 4 to
// 7 the area. The name is added as text that pName refers to.
void AddFormRecord(Packer& packer, const Statement& st) {
  FORM_INFO_1W form{};
  form.Flags = static_cast<DWORD>(st.Int(1));
  form.Size = SIZEL{static_cast<LONG>(st.Int(2)), static_cast<LONG>(st.Int(3))};
  form.ImageableArea = RECTL{static_cast<LONG>(st.Int(4)), static_cast<LONG>(st.Int(5)), static_cast<LONG>(st.Int(6)),
                             static_cast<LONG>(st.Int(7))};
  std::size_t i = packer.Add(form);
  packer.Text(i, offsetof(FORM_INFO_1W, pName), st.Text(0));
}

// The trailing space lets a WHERE or ORDER BY clause be appended directly.
constexpr char kFormColumns[] = "SELECT name, flags, cx, cy, left_, top_, right_, bottom_ FROM spl_forms ";

}  // namespace
}  // namespace pxl::spooler

using namespace pxl::spooler;
using pxl::PlatformCall;

BOOL AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
  if (!FormHandle(hPrinter, true)) return FALSE;
  // The injected failure comes after the handle and access checks, so a bad handle or missing
  // right still fails first.
  if (DWORD e = Injected(PlatformCall::kAddForm)) return FailWith(e);
  const auto* form = reinterpret_cast<const FORM_INFO_1W*>(pForm);
  if (DWORD e = CheckForm(Level, form)) return FailWith(e);
  Transaction txn(Transaction::Kind::kWrite);
  if (!txn.Ok()) return FailWith(txn.Error());
  auto name = WideView(form->pName);
  Statement exists(txn, "SELECT 1 FROM spl_forms WHERE fold = ?");
  // Names are compared by their folded form, so two names that fold alike count as one form. The
  // early return leaves the write transaction uncommitted.
  if (exists.Bind(1, Fold(name)).Step()) return FailWith(ERROR_FILE_EXISTS);
  const RECTL& a = form->ImageableArea;
  Statement st(txn,
               "INSERT INTO spl_forms(fold, name, flags, cx, cy, left_, top_, right_, bottom_) "
               "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // An added form is always FORM_USER, whatever Flags the caller passed.
  st.Bind(1, Fold(name)).Bind(2, name).Bind(3, FORM_USER).Bind(4, form->Size.cx).Bind(5, form->Size.cy);
  st.Bind(6, a.left).Bind(7, a.top).Bind(8, a.right).Bind(9, a.bottom);
  if (!st.Run()) return FailWith(ERROR_CANTWRITE);
  return txn.Commit() ? TRUE : FailWith(txn.Error());
}

BOOL DeleteFormW(HANDLE hPrinter, LPWSTR pFormName) {
  if (!FormHandle(hPrinter, true)) return FALSE;
  if (DWORD e = Injected(PlatformCall::kDeleteForm)) return FailWith(e);
  Transaction txn(Transaction::Kind::kWrite);
  if (!txn.Ok()) return FailWith(txn.Error());
  Statement find(txn, "SELECT flags FROM spl_forms WHERE fold = ?");
  if (!find.Bind(1, Fold(WideView(pFormName))).Step()) return FailWith(ERROR_INVALID_FORM_NAME);
  // A built-in form can be neither deleted nor changed: an unknown name gives
  // ERROR_INVALID_FORM_NAME, while a built-in one gives ERROR_INVALID_PARAMETER.
  if (find.Int(0) == FORM_BUILTIN) return FailWith(ERROR_INVALID_PARAMETER);
  Statement st(txn, "DELETE FROM spl_forms WHERE fold = ?");
  if (!st.Bind(1, Fold(WideView(pFormName))).Run()) return FailWith(ERROR_CANTWRITE);
  return txn.Commit() ? TRUE : FailWith(txn.Error());
}

BOOL GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!FormHandle(hPrinter, false)) return FALSE;
  // Access-free checks come in this order: handle, then output pointer, then injected failure,
  // then level.
  if (!pcbNeeded) return FailWith(ERROR_INVALID_PARAMETER);
  if (DWORD e = Injected(PlatformCall::kGetForm)) return FailWith(e);
  if (Level != 1) return FailWith(ERROR_INVALID_LEVEL);
  Transaction txn(Transaction::Kind::kRead);
  if (!txn.Ok()) return FailWith(txn.Error());
  Statement st(txn, (std::string(kFormColumns) + "WHERE fold = ?").c_str());
  if (!st.Bind(1, Fold(WideView(pFormName))).Step()) return FailWith(ERROR_INVALID_FORM_NAME);
  Packer packer;
  AddFormRecord(packer, st);
  // The packer's result decides the answer, for example when cbBuf is too small for the record and
  // its name.
  DWORD rc = packer.Write(pForm, cbBuf, pcbNeeded);
  return rc == ERROR_SUCCESS ? TRUE : FailWith(rc);
}

BOOL SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm) {
  if (!FormHandle(hPrinter, true)) return FALSE;
  if (DWORD e = Injected(PlatformCall::kSetForm)) return FailWith(e);
  const auto* form = reinterpret_cast<const FORM_INFO_1W*>(pForm);
  if (DWORD e = CheckForm(Level, form)) return FailWith(e);
  Transaction txn(Transaction::Kind::kWrite);
  if (!txn.Ok()) return FailWith(txn.Error());
  // The fold of pFormName is computed once and used for both the lookup and the update. The name
  // in the caller's form is checked by CheckForm but not stored.
  auto fold = Fold(WideView(pFormName));
  Statement find(txn, "SELECT flags FROM spl_forms WHERE fold = ?");
  if (!find.Bind(1, fold).Step()) return FailWith(ERROR_INVALID_FORM_NAME);
  if (find.Int(0) == FORM_BUILTIN) return FailWith(ERROR_INVALID_PARAMETER);
  // The form keeps its name and its place; size and area change.
  const RECTL& a = form->ImageableArea;
  Statement st(txn, "UPDATE spl_forms SET cx = ?, cy = ?, left_ = ?, top_ = ?, right_ = ?, bottom_ = ? WHERE fold = ?");
  st.Bind(1, form->Size.cx).Bind(2, form->Size.cy).Bind(3, a.left).Bind(4, a.top).Bind(5, a.right).Bind(6, a.bottom);
  if (!st.Bind(7, fold).Run()) return FailWith(ERROR_CANTWRITE);
  return txn.Commit() ? TRUE : FailWith(txn.Error());
}

BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!FormHandle(hPrinter, false)) return FALSE;
  if (!pcbNeeded || !pcReturned) return FailWith(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  if (DWORD e = Injected(PlatformCall::kEnumForms)) return FailWith(e);
  if (Level != 1) return FailWith(ERROR_INVALID_LEVEL);
  Transaction txn(Transaction::Kind::kRead);
  if (!txn.Ok()) return FailWith(txn.Error());
  // Ordering by id lists the built-in forms first, then the added forms in the order they were
  // added.
  Statement st(txn, (std::string(kFormColumns) + "ORDER BY id").c_str());
  Packer packer;
  DWORD count = 0;
  while (st.Step()) {
    AddFormRecord(packer, st);
    ++count;
  }
  // Step also returns false on an error, so Failed tells a read error apart from the end of the
  // rows.
  if (st.Failed()) return FailWith(ERROR_CANTREAD);
  DWORD rc = packer.Write(pForm, cbBuf, pcbNeeded);
  if (rc != ERROR_SUCCESS) return FailWith(rc);
  *pcReturned = count;
  return TRUE;
}
