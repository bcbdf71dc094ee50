#include "codecs/url_encode_avx2.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "codecs/filled_text.h"
#include "codecs/percent_table.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vt {

#if defined(__x86_64__)
namespace {

// The text is read in blocks of 64 bytes; the runs between bytes to encode are copied in pieces
// of 32 that may reach 64 bytes past where a run starts, so the last 64 bytes are left to the
// byte table.
constexpr size_t kBlock = 64;
constexpr size_t kPiece = 32;
// More bytes to encode than one in eight: the general path is as fast, and uses less memory.
constexpr size_t kMostToEncode = 8;
// Positions written past the count by Flatten.
constexpr size_t kFlattenSpill = 4;

// A byte is kept when the bits picked by its low nibble and by its high nibble meet. Bit 0: high
// nibble 2 ("-" and "."), bit 1: 3 (digits), bit 2: 4 and 6 (A-O, a-o), bit 3: 5 and 7 (P-Z, p-z).
// Bytes of 0x80 and above pick no bits.
__attribute__((target("avx2"))) inline std::uint32_t EncodedMask(__m256i v) {
    const __m256i byLow = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(10, 14, 14, 14, 14, 14, 14, 14, 14, 14, 12, 4, 4, 5, 5, 4));
    const __m256i byHigh =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 0, 1, 2, 4, 8, 4, 8, 0, 0, 0, 0, 0, 0, 0, 0));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_shuffle_epi8(byLow, _mm256_and_si256(v, nibble));
    const __m256i high =
        _mm256_shuffle_epi8(byHigh, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
    const __m256i kept = _mm256_and_si256(low, high);
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(kept, _mm256_setzero_si256())));
}

__attribute__((target("avx2"))) inline __m256i Load(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

__attribute__((target("avx2"))) inline void CopyPiece(char* dst, const char* src) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), Load(src));
}

// Writes the positions of the set bits of `mask`, plus `base`, from `out` on; returns the end.
// Writes kFlattenSpill positions whatever the count, so that a block with few bytes to encode
// takes no branch.
__attribute__((target("popcnt,bmi"))) inline std::uint32_t* Flatten(std::uint64_t mask,
                                                                    std::uint32_t base,
                                                                    std::uint32_t* out) {
    const int count = __builtin_popcountll(mask);
    for (size_t k = 0; k < kFlattenSpill; ++k) {
        out[k] = base + static_cast<std::uint32_t>(_tzcnt_u64(mask));
        mask = _blsr_u64(mask);
    }
    for (int k = kFlattenSpill; k < count; ++k) {
        out[k] = base + static_cast<std::uint32_t>(_tzcnt_u64(mask));
        mask = _blsr_u64(mask);
    }
    return out + count;
}

// A chunk of the text is scanned for the bytes to encode and then written while it is still in
// the cache.
constexpr size_t kChunk = 4096;

// Writes the run before `at` in pieces and the byte at `at` from the table; returns the new end.
__attribute__((target("avx2"))) inline char* WriteRunAndByte(const char* in, size_t from, size_t at,
                                                             char* dst) {
    const size_t run = at - from;
    CopyPiece(dst, in + from);
    CopyPiece(dst + kPiece, in + from + kPiece);
    for (size_t copied = 2 * kPiece; copied < run; copied += kPiece) {
        CopyPiece(dst + copied, in + from + copied);
    }
    dst += run;
    std::memcpy(dst, percent::kEncodeReserved.chars[static_cast<unsigned char>(in[at])].data(), 4);
    return dst + 3;
}

// Encodes the whole blocks of `bytes` into `dst`, which has room for one byte in eight encoded
// and 64 bytes more; returns the end of what it wrote and sets `from` to where the last run
// begins, or nullptr as soon as more than one byte in eight of the blocks so far is to be encoded
// or, with `needAscii`, a byte is 0x80 or above.
__attribute__((target("avx2,popcnt,bmi"))) char* EncodeBlocks(std::string_view bytes,
                                                              size_t blocksEnd, bool needAscii,
                                                              char* dst, size_t& from) {
    std::uint32_t positions[kChunk + kFlattenSpill];
    const char* in = bytes.data();
    size_t count = 0;
    from = 0;
    for (size_t chunk = 0; chunk < blocksEnd; chunk += kChunk) {
        const size_t chunkEnd = std::min(chunk + kChunk, blocksEnd);
        std::uint32_t* end = positions;
        for (size_t i = chunk; i < chunkEnd; i += kBlock) {
            const __m256i first = Load(in + i);
            const __m256i second = Load(in + i + kPiece);
            if (needAscii && _mm256_movemask_epi8(_mm256_or_si256(first, second)) != 0) {
                return nullptr;
            }
            const std::uint64_t mask = EncodedMask(first) | std::uint64_t{EncodedMask(second)}
                                                                << 32;
            end = Flatten(mask, static_cast<std::uint32_t>(i), end);
            if (count + static_cast<size_t>(end - positions) > (i + kBlock) / kMostToEncode) {
                return nullptr;
            }
        }
        for (const std::uint32_t* at = positions; at < end; ++at) {
            dst = WriteRunAndByte(in, from, *at, dst);
            from = *at + 1;
        }
        count += static_cast<size_t>(end - positions);
    }
    return dst;
}

bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
                             __builtin_cpu_supports("bmi");
    return have;
}

}  // namespace

std::optional<Text> EncodeMostlyKeptAvx2(std::string_view bytes, bool needAscii) {
    if (!HaveAvx2() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    // The last 64 bytes or more go through the byte table, so that no piece reads past the text.
    const size_t blocksEnd = bytes.size() < kBlock ? 0 : (bytes.size() - kBlock) / kBlock * kBlock;
    const std::string_view tail = bytes.substr(blocksEnd);
    // One pass and no count beforehand: the text is made with room for one byte in eight encoded.
    const size_t room = blocksEnd + 2 * (blocksEnd / kMostToEncode) + 3 * tail.size() + kBlock;
    bool mostlyKept = true;
    Text encoded = FilledText(room, [&](char* start) -> size_t {
        size_t from = 0;
        char* dst = EncodeBlocks(bytes, blocksEnd, needAscii, start, from);
        if (!dst) {
            mostlyKept = false;
            return 0;
        }
        std::memcpy(dst, bytes.data() + from, blocksEnd - from);
        dst += blocksEnd - from;
        for (unsigned char c : tail) mostlyKept = mostlyKept && !(needAscii && c >= 0x80);
        return static_cast<size_t>(percent::EncodeBytes(tail, percent::kEncodeReserved, dst) -
                                   start);
    });
    if (!mostlyKept) return std::nullopt;
    return encoded;
}

#else
std::optional<Text> EncodeMostlyKeptAvx2(std::string_view, bool) {
    return std::nullopt;
}
#endif

}  // namespace vt
