// The five custom paper sizes as spooler forms. Their forms are stored as
// the model's form-name prefix followed by the display name, so that they
// never collide with forms of the same name from elsewhere, and are shown
// without the prefix.

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "model/custom_forms.h"
#include "kernel/last_error.h"
#include "model/model_query.h"
#include "model_access.h"

namespace {

struct NameCache {
  std::mutex lock;
  bool any_model = false;
  unsigned long long model_key = 0;
  WCHAR names[5][CUSTOM_SIZE_NAME_CHARS + 1];
  NameCache() {
    for (int n = 0; n < 5; ++n) {
      std::u16string name = u"Custom Size ";
      name.push_back(static_cast<char16_t>(u'1' + n));
      std::memcpy(names[n], name.c_str(), (name.size() + 1) * 2);
    }
  }
};

NameCache& Cache() {
  static NameCache cache;
  return cache;
}

size_t TextLength(LPCWSTR text) {
  size_t n = 0;
  while (text != nullptr && text[n] != u'\0') ++n;
  return n;
}

// A key that tells loaded models apart: two loads of the same model file
// share their names, another file gets its own. It is taken at every name
// look-up (the defaults and the merge look many up), so the whole named
// file is hashed by the standard library's word-wise hash.
unsigned long long ModelKey(const MODELDB* model) {
  if (model->named.buffer == nullptr) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(model->named.buffer), model->named.size);
  return std::hash<std::string_view>{}(bytes);
}

// Every option of the paper-size feature that refers to paper 262-266 names
// that custom size; at most five names are taken.
void RefreshLocked(NameCache& cache, MODELDB* model) {
  cache.any_model = true;
  cache.model_key = ModelKey(model);
  MODELREC* feature = nullptr;
  WORD count = 0;
  if (!ReadFeatureRecord(model, 8, nullptr, &count, nullptr, &feature)) return;
  int taken = 0;
  for (WORD n = 1; taken < 5 && n <= count; ++n) {
    MODELREC* option = nullptr;
    // An option that cannot be read is passed over; later ones still name sizes.
    if (ReadFeatureOption(FALSE, FALSE, &model->named, &model->linked, feature, n, nullptr,
                          &option) != MODEL_OK) {
      FreeModelRecord(&option, -1);
      continue;
    }
    const WORD paper = option->option.ref_id;
    const WCHAR* text = GetModelRecordText(option);
    if (option->option.ref_type == MODELREC_PAPER && paper >= CUSTOM_SIZE_FIRST_PAPER &&
        paper < CUSTOM_SIZE_FIRST_PAPER + 5 && text != nullptr) {
      WCHAR* slot = cache.names[paper - CUSTOM_SIZE_FIRST_PAPER];
      size_t length = TextLength(text);
      if (length > CUSTOM_SIZE_NAME_CHARS) length = CUSTOM_SIZE_NAME_CHARS;
      std::memcpy(slot, text, length * 2);
      slot[length] = u'\0';
      ++taken;
    }
    FreeModelRecord(&option, -1);
  }
  FreeFeatureRecord(&feature);
}

void EnsureFresh(NameCache& cache, MODELDB* model) {
  if (model == nullptr) return;
  if (!cache.any_model || cache.model_key != ModelKey(model)) RefreshLocked(cache, model);
}

std::u16string Prefix(MODELDB* model) {
  WCHAR prefix[FORM_PREFIX_CHARS] = {};
  if (!MakeFormPrefix(model, prefix)) return {};
  return prefix;
}

// The name as the spooler stores it.
std::u16string StoredName(MODELDB* model, LPCWSTR name) {
  if (name == nullptr) return {};
  if (!IsCustomSizeName(model, name)) return name;
  return Prefix(model) + name;
}

// Removes the prefix from a name inside a returned form buffer.
void StripPrefix(WCHAR* name, const std::u16string& prefix) {
  if (name == nullptr || prefix.empty()) return;
  size_t length = TextLength(name);
  if (length < prefix.size() || std::memcmp(name, prefix.data(), prefix.size() * 2) != 0) return;
  std::memmove(name, name + prefix.size(), (length - prefix.size() + 1) * 2);
}

}  // namespace

int GetCustomSizeCount() { return 5; }

namespace {
constexpr SIZEL kA4Size{2100, 2970};
constexpr SIZEL kFirstCustomSize{3200, 4500};
constexpr WORD kPaperItem = 8;
constexpr SHORT kA4Paper = 9;
}  // namespace

SIZEL InstalledCustomSize(int n) { return n == 1 ? kFirstCustomSize : kA4Size; }

SIZEL DefaultCustomSize(MODELDB* model, int n) {
  if (model == nullptr) return kA4Size;
  MODELPAPERSIZE paper{};
  int error = 0;
  bool known = GetDefaultPaperDimensions(model, kPaperItem, &paper, &error) != FALSE;
  ITEMVALUE value{};
  WORD type = 0;
  if (!known && !GetItemModelDefault(model, kPaperItem, &value, &type, &error)) {
    value = ItemShort(kA4Paper);
    known = GetPaperDimensions(model, kPaperItem, &value, &paper.width, &paper.length, &paper.imageable_width,
                               &paper.imageable_length, &error) != FALSE;
  } else if (!known) {
    FreeItemModelDefault(value, type);
  }
  if (!known) return kA4Size;
  return n == 1 ? kFirstCustomSize : SIZEL{paper.imageable_width, paper.imageable_length};
}

LPCWSTR GetCustomSizeName(MODELDB* model, int n) {
  if (n < 1 || n > 5) return nullptr;
  NameCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  EnsureFresh(cache, model);
  return cache.names[n - 1];
}

void RefreshCustomSizeNames(MODELDB* model) {
  if (model == nullptr) return;
  NameCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  RefreshLocked(cache, model);
}

namespace {
// A custom-size name is custom size 1's name without its last character,
// followed by one of "12345".
bool MatchesCustomBase(const std::u16string& first, LPCWSTR name) {
  size_t base = first.size();
  if (base == 0 || name == nullptr) return false;
  --base;  // the base name is custom size 1's name without its last character
  if (TextLength(name) != base + 1) return false;
  if (std::memcmp(name, first.data(), base * 2) != 0) return false;
  return name[base] >= u'1' && name[base] <= u'5';
}

std::u16string FirstCustomName(MODELDB* model) {
  NameCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  EnsureFresh(cache, model);
  return cache.names[0];
}
}  // namespace

bool IsCustomSizeName(MODELDB* model, LPCWSTR name) {
  return MatchesCustomBase(FirstCustomName(model), name);
}

BOOL MakeFormPrefix(MODELDB* model, WCHAR prefix[FORM_PREFIX_CHARS]) {
  if (prefix == nullptr) return FALSE;
  prefix[0] = u'\0';
  char ansi[10] = {};
  if (model == nullptr || ReadModelFormPrefix(&model->named, ansi) != MODEL_OK) return FALSE;
  int n = 0;
  for (; n < FORM_PREFIX_CHARS - 1 && ansi[n] != '\0'; ++n) {
    prefix[n] = static_cast<WCHAR>(static_cast<unsigned char>(ansi[n]));
  }
  prefix[n] = u'\0';
  return TRUE;
}

BOOL AddDriverForm(HANDLE hPrinter, DWORD level, const FORM_INFO_1W* form, MODELDB* model) {
  if (form == nullptr) return FALSE;
  FORM_INFO_1W copy = *form;
  std::u16string name = StoredName(model, form->pName);
  copy.pName = name.data();
  return AddFormW(hPrinter, level, reinterpret_cast<BYTE*>(&copy));
}

BOOL SetDriverForm(HANDLE hPrinter, LPCWSTR formName, DWORD level, const FORM_INFO_1W* form,
                   MODELDB* model) {
  if (form == nullptr || formName == nullptr) return FALSE;
  std::u16string stored = StoredName(model, formName);
  FORM_INFO_1W copy = *form;
  std::u16string name = StoredName(model, form->pName);
  copy.pName = name.data();
  return SetFormW(hPrinter, stored.data(), level, reinterpret_cast<BYTE*>(&copy));
}

BOOL GetDriverForm(HANDLE hPrinter, LPCWSTR formName, DWORD level, BYTE* form, DWORD size,
                   DWORD* needed, MODELDB* model) {
  if (formName == nullptr) return FALSE;
  std::u16string stored = StoredName(model, formName);
  if (!GetFormW(hPrinter, stored.data(), level, form, size, needed)) return FALSE;
  if (form != nullptr && level == 1) {
    StripPrefix(reinterpret_cast<FORM_INFO_1W*>(form)->pName, Prefix(model));
  }
  return TRUE;
}

BOOL DeleteDriverForm(HANDLE hPrinter, LPCWSTR formName, MODELDB* model) {
  if (formName == nullptr) return FALSE;
  std::u16string stored = StoredName(model, formName);
  return DeleteFormW(hPrinter, stored.data());
}

BOOL EnumDriverForms(HANDLE hPrinter, DWORD level, BYTE* forms, DWORD size, DWORD* needed,
                     DWORD* count, MODELDB* model) {
  if (!EnumFormsW(hPrinter, level, forms, size, needed, count)) return FALSE;
  if (forms == nullptr || count == nullptr || level != 1) return TRUE;
  std::u16string prefix = Prefix(model);
  std::u16string first = FirstCustomName(model);  // once for the whole list
  auto* list = reinterpret_cast<FORM_INFO_1W*>(forms);
  for (DWORD i = 0; i < *count; ++i) {
    WCHAR* name = list[i].pName;
    if (name == nullptr) continue;
    if (MatchesCustomBase(first, name)) {
      // A form of that name from elsewhere never matches ours; without a
      // prefix the driver's own custom sizes are stored under exactly these
      // names, so they are recognised by name and kept.
      if (!prefix.empty()) name[0] = 0x81;
    } else {
      StripPrefix(name, prefix);
    }
  }
  return TRUE;
}

BOOL EnumFormsAlloc(HANDLE hPrinter, FORM_INFO_1W** forms, DWORD* size, DWORD* count,
                    MODELDB* model) {
  if (forms == nullptr || size == nullptr || count == nullptr) return FALSE;
  *forms = nullptr;
  *size = 0;
  *count = 0;
  DWORD needed = 0;
  DWORD returned = 0;
  if (EnumDriverForms(hPrinter, 1, nullptr, 0, &needed, &returned, model)) {
    return TRUE;  // no forms at all
  }
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return FALSE;
  auto* block = static_cast<BYTE*>(std::calloc(needed, 1));
  if (block == nullptr) return FALSE;
  if (!EnumDriverForms(hPrinter, 1, block, needed, &needed, &returned, model)) {
    std::free(block);
    return FALSE;
  }
  *forms = reinterpret_cast<FORM_INFO_1W*>(block);
  *size = needed;
  *count = returned;
  return TRUE;
}

void FreeDriverForms(FORM_INFO_1W* forms) { std::free(forms); }

DWORD GetFormNameByIndex(HANDLE hPrinter, DWORD n, WCHAR** name, MODELDB* model) {
  if (name == nullptr) return 0;
  *name = nullptr;
  if (n == 0) return 0;
  FORM_INFO_1W* forms = nullptr;
  DWORD size = 0;
  DWORD count = 0;
  if (!EnumFormsAlloc(hPrinter, &forms, &size, &count, model)) return 0;
  DWORD result = 0;
  if (n <= count) {
    *name = CopyText(forms[n - 1].pName, 0x7FFF);
    if (*name != nullptr) result = n;
  }
  FreeDriverForms(forms);
  return result;
}

void FreeFormName(WCHAR* name) { FreeModelText(name); }
