// SHA-256 on Windows through BCrypt, which is not a KnownDLL and so is
// loaded from System32 at run time rather than imported.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <atomic>

#include "base/text.h"
#include "platform/platform.h"
#include "platform/system_calls.h"
#include "platform/system_library.h"

namespace qm::os {

namespace {

// The BCrypt calls the digest needs, resolved once for the process.
struct Bcrypt {
    decltype(&::BCryptOpenAlgorithmProvider) openAlgorithmProvider = nullptr;
    decltype(&::BCryptCloseAlgorithmProvider) closeAlgorithmProvider = nullptr;
    decltype(&::BCryptCreateHash) createHash = nullptr;
    decltype(&::BCryptHashData) hashData = nullptr;
    decltype(&::BCryptFinishHash) finishHash = nullptr;
    decltype(&::BCryptDestroyHash) destroyHash = nullptr;
    Error err;
};

const Bcrypt& bcrypt() {
    static const Bcrypt api = [] {
        Bcrypt b;
        const wchar_t* dll = L"bcrypt.dll";
        resolveInto(b.openAlgorithmProvider, dll, "BCryptOpenAlgorithmProvider", b.err);
        resolveInto(b.closeAlgorithmProvider, dll, "BCryptCloseAlgorithmProvider", b.err);
        resolveInto(b.createHash, dll, "BCryptCreateHash", b.err);
        resolveInto(b.hashData, dll, "BCryptHashData", b.err);
        resolveInto(b.finishHash, dll, "BCryptFinishHash", b.err);
        resolveInto(b.destroyHash, dll, "BCryptDestroyHash", b.err);
        return b;
    }();
    return api;
}

struct HashState {
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~HashState() {
        if (hash != nullptr) bcrypt().destroyHash(hash);
    }
};

Error bcryptError(const char* what, NTSTATUS status) {
    return Error::make(formatf("%s failed: status 0x%x", what, static_cast<unsigned long>(status)));
}

// Windows 10's shared SHA-256 provider; the headers of this toolchain lack its name.
const BCRYPT_ALG_HANDLE kSha256PseudoHandle = reinterpret_cast<BCRYPT_ALG_HANDLE>(0x41);

std::atomic<BCRYPT_ALG_HANDLE> sharedSha256{nullptr};

// Opening a provider is the costly part of a digest, so every digest uses
// one: the shared pseudo-handle, or where that is missing (older Windows
// and Wine) one provider opened once for the process. Never closed: a worker
// may still hash while the process ends, and the system frees it then.
Result<BCRYPT_ALG_HANDLE> sha256Algorithm() {
    if (BCRYPT_ALG_HANDLE known = sharedSha256.load(std::memory_order_acquire)) return known;
    const Bcrypt& api = bcrypt();
    if (api.err) return api.err;
    BCRYPT_ALG_HANDLE alg = kSha256PseudoHandle;
    BCRYPT_HASH_HANDLE probe = nullptr;
    if (api.createHash(alg, &probe, nullptr, 0, nullptr, 0, 0) >= 0) {
        api.destroyHash(probe);
    } else {
        alg = nullptr;
        const NTSTATUS st = api.openAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
        if (st < 0) return bcryptError("BCryptOpenAlgorithmProvider", st);
    }
    BCRYPT_ALG_HANDLE expected = nullptr;
    if (!sharedSha256.compare_exchange_strong(expected, alg, std::memory_order_acq_rel)) {
        if (alg != kSha256PseudoHandle) api.closeAlgorithmProvider(alg, 0);  // another thread was first
        alg = expected;
    }
    return alg;
}

}  // namespace

namespace sys {

void sha256Free(void* state) { delete static_cast<HashState*>(state); }

Error sha256Begin(void*& state) {
    sha256Free(state);
    auto* s = new HashState;
    state = s;
    const auto alg = sha256Algorithm();
    if (!alg.ok()) return alg.error();
    const NTSTATUS st = bcrypt().createHash(alg.value(), &s->hash, nullptr, 0, nullptr, 0, 0);
    if (st < 0) {
        s->hash = nullptr;
        return bcryptError("BCryptCreateHash", st);
    }
    return Error();
}

Error sha256Update(void* state, const void* data, size_t size) {
    auto* s = static_cast<HashState*>(state);
    if (s == nullptr || s->hash == nullptr) return Error::make("sha256 used before begin");
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ULONG chunk = static_cast<ULONG>(std::min<size_t>(size, 1u << 30));
        const NTSTATUS st = bcrypt().hashData(s->hash, const_cast<PUCHAR>(p), chunk, 0);
        if (st < 0) return bcryptError("BCryptHashData", st);
        p += chunk;
        size -= chunk;
    }
    return Error();
}

Result<Digest> sha256Finish(void* state) {
    auto* s = static_cast<HashState*>(state);
    if (s == nullptr || s->hash == nullptr) return Error::make("sha256 used before begin");
    Digest out{};
    const NTSTATUS st = bcrypt().finishHash(s->hash, out.data(), static_cast<ULONG>(out.size()), 0);
    if (st < 0) return bcryptError("BCryptFinishHash", st);
    return out;
}

}  // namespace sys

}  // namespace qm::os
