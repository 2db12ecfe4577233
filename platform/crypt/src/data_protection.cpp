// CryptProtectData and CryptUnprotectData: XChaCha20-Poly1305 (libsodium)
// under the current user's key, or with CRYPTPROTECT_LOCAL_MACHINE under the
// machine's key, which every user of the machine shares (the state folder's
// machine part). A protected blob is
//   "PXDP" | version 1 | scope (0 user, 1 machine) | 2 zero bytes | 24-byte nonce | sealed part,
// and the sealed part holds the description and the data:
//   description byte count (u32 LE) | description (UTF-16LE) | data.
// The header and the caller's optional entropy are authenticated with it,
// so a changed byte anywhere, or other entropy, fails unprotecting.
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "crypt/user_key.h"
#include "kernel/last_error.h"
#include "kernel/state_dir.h"
#include "registry/platform_control.h"
#include "registry/system_db.h"
#include "win/wincrypt.h"

namespace pxl::crypt {
namespace {

constexpr BYTE kMagic[4] = {'P', 'X', 'D', 'P'};
constexpr BYTE kVersion = 1;
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;

// The key, wiped when it goes out of scope.
struct Key {
  std::array<unsigned char, kKeySize> bytes{};
  ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

bool ReadAll(int fd, unsigned char* p, std::size_t n) {
  while (n > 0) {
    ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// Reads an existing key file; ERROR_FILE_NOT_FOUND when there is none.
DWORD ReadKey(const std::string& path, Key* key) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
  struct stat st {};
  DWORD rc = ERROR_SUCCESS;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    rc = ERROR_ACCESS_DENIED;  // someone else could know or have set this key
  } else if (st.st_size != static_cast<off_t>(kKeySize) || !ReadAll(fd, key->bytes.data(), kKeySize)) {
    rc = ERROR_INVALID_DATA;
  }
  ::close(fd);
  return rc;
}

// Creates the key file whole or not at all: written under a temporary name,
// then linked into place, so a concurrent first use by another process
// ends with both using the one key that won.
DWORD CreateKey(const std::string& path, Key* key) {
  randombytes_buf(key->bytes.data(), kKeySize);
  std::string temp = path + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return ERROR_CANTWRITE;
  bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, key->bytes.data(), kKeySize) == static_cast<ssize_t>(kKeySize) &&
            ::fsync(fd) == 0;
  ::close(fd);
  int linked = ok ? ::link(temp.c_str(), path.c_str()) : -1;
  int link_errno = errno;
  ::unlink(temp.c_str());
  if (!ok) return ERROR_CANTWRITE;
  if (linked != 0) return link_errno == EEXIST ? ReadKey(path, key) : ERROR_CANTWRITE;
  return ERROR_SUCCESS;
}

constexpr BYTE kScopeUser = 0;
constexpr BYTE kScopeMachine = 1;

DWORD LoadKey(Key* key, BYTE scope) {
  if (sodium_init() < 0) return ERROR_INVALID_FUNCTION;
  std::string path;
  if (scope == kScopeMachine) {
    std::string folder = pxl::StateDir() + "/machine";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return ERROR_CANTWRITE;
    path = MachineKeyPath();
  } else {
    path = UserKeyPath();
  }
  DWORD rc = ReadKey(path, key);
  return rc == ERROR_FILE_NOT_FOUND ? CreateKey(path, key) : rc;
}

std::vector<BYTE> AdditionalData(const BYTE* header, const DATA_BLOB* entropy) {
  const std::size_t extra = (entropy && entropy->pbData) ? entropy->cbData : 0;
  std::vector<BYTE> ad(kHeaderSize + extra);
  std::memcpy(ad.data(), header, kHeaderSize);
  if (extra) std::memcpy(ad.data() + kHeaderSize, entropy->pbData, extra);
  return ad;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// A LocalAlloc copy of `bytes` in `out`.
bool GiveBlob(const BYTE* bytes, std::size_t size, DATA_BLOB* out) {
  auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, size ? size : 1));
  if (!block) return false;
  if (size) std::memcpy(block, bytes, size);
  out->pbData = block;
  out->cbData = static_cast<DWORD>(size);
  return true;
}

}  // namespace

std::string UserKeyPath() { return pxl::StateDir() + "/user.key"; }
std::string MachineKeyPath() { return pxl::StateDir() + "/machine/machine.key"; }

}  // namespace pxl::crypt

using namespace pxl::crypt;

BOOL CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy, PVOID,
                      CRYPTPROTECT_PROMPTSTRUCT*, DWORD dwFlags, DATA_BLOB* pDataOut) {
  if (!pDataIn || !pDataOut || (!pDataIn->pbData && pDataIn->cbData)) return Fail(ERROR_INVALID_PARAMETER);
  if (DWORD error = 0; pxl::TakeFailure(pxl::PlatformCall::kCryptProtect, &error)) return Fail(error);
  const BYTE scope = (dwFlags & CRYPTPROTECT_LOCAL_MACHINE) ? kScopeMachine : kScopeUser;
  Key key;
  if (DWORD rc = LoadKey(&key, scope)) return Fail(rc);

  auto description = pxl::sysdb::WideView(szDataDescr);
  const auto description_bytes = static_cast<std::uint32_t>(description.size() * sizeof(WCHAR));
  std::vector<BYTE> plain(4 + description_bytes + pDataIn->cbData);
  for (int i = 0; i < 4; ++i) plain[i] = static_cast<BYTE>(description_bytes >> (8 * i));
  if (description_bytes) std::memcpy(plain.data() + 4, description.data(), description_bytes);
  if (pDataIn->cbData) std::memcpy(plain.data() + 4 + description_bytes, pDataIn->pbData, pDataIn->cbData);

  std::vector<BYTE> blob(kHeaderSize + kNonceSize + plain.size() + kTagSize, 0);
  std::memcpy(blob.data(), kMagic, 4);
  blob[4] = kVersion;
  blob[5] = scope;
  randombytes_buf(blob.data() + kHeaderSize, kNonceSize);
  std::vector<BYTE> ad = AdditionalData(blob.data(), pOptionalEntropy);
  unsigned long long sealed = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(blob.data() + kHeaderSize + kNonceSize, &sealed, plain.data(),
                                             plain.size(), ad.data(), ad.size(), nullptr,
                                             blob.data() + kHeaderSize, key.bytes.data());
  sodium_memzero(plain.data(), plain.size());
  if (!GiveBlob(blob.data(), blob.size(), pDataOut)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy, PVOID,
                        CRYPTPROTECT_PROMPTSTRUCT*, DWORD, DATA_BLOB* pDataOut) {
  if (ppszDataDescr) *ppszDataDescr = nullptr;
  if (!pDataIn || !pDataOut || (!pDataIn->pbData && pDataIn->cbData)) return Fail(ERROR_INVALID_PARAMETER);
  if (DWORD error = 0; pxl::TakeFailure(pxl::PlatformCall::kCryptUnprotect, &error)) return Fail(error);
  const BYTE* in = pDataIn->pbData;
  const std::size_t size = pDataIn->cbData;
  if (size < kHeaderSize + kNonceSize + kTagSize + 4 || std::memcmp(in, kMagic, 4) != 0 || in[4] != kVersion ||
      (in[5] != kScopeUser && in[5] != kScopeMachine))
    return Fail(ERROR_INVALID_DATA);
  // The blob names the key it was sealed with (the header is authenticated).
  Key key;
  if (DWORD rc = LoadKey(&key, in[5])) return Fail(rc);
  std::vector<BYTE> ad = AdditionalData(in, pOptionalEntropy);
  std::vector<BYTE> plain(size - kHeaderSize - kNonceSize - kTagSize);
  unsigned long long opened = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &opened, nullptr, in + kHeaderSize + kNonceSize,
                                                 size - kHeaderSize - kNonceSize, ad.data(), ad.size(),
                                                 in + kHeaderSize, key.bytes.data()) != 0)
    return Fail(ERROR_INVALID_DATA);
  std::uint32_t description_bytes = 0;
  for (int i = 0; i < 4; ++i) description_bytes |= static_cast<std::uint32_t>(plain[i]) << (8 * i);
  if (description_bytes % 2 != 0 || description_bytes > plain.size() - 4) {
    sodium_memzero(plain.data(), plain.size());
    return Fail(ERROR_INVALID_DATA);
  }
  const std::size_t data_offset = 4 + description_bytes;
  bool ok = GiveBlob(plain.data() + data_offset, plain.size() - data_offset, pDataOut);
  if (ok && ppszDataDescr) {
    auto* text = static_cast<WCHAR*>(LocalAlloc(LPTR, description_bytes + sizeof(WCHAR)));
    if (text) {
      std::memcpy(text, plain.data() + 4, description_bytes);
      *ppszDataDescr = text;
    } else {
      LocalFree(pDataOut->pbData);
      pDataOut->pbData = nullptr;
      pDataOut->cbData = 0;
      ok = false;
    }
  }
  sodium_memzero(plain.data(), plain.size());
  return ok ? TRUE : Fail(ERROR_NOT_ENOUGH_MEMORY);
}
