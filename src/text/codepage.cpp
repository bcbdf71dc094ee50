#include "text/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/text_ops.h"

namespace vt {
namespace {

// An iconv descriptor; iconv descriptors are not thread-safe, so each thread keeps its own.
class Descriptor {
  public:
    Descriptor(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Descriptor() {
        if (Usable()) iconv_close(cd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    bool Usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of `src` into `dst` as fits; iconv's result, with errno on failure.
    size_t Step(char** src, size_t* srcLeft, char** dst, size_t* dstLeft) {
        return iconv(cd_, src, srcLeft, dst, dstLeft);
    }
    void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

    // Converts one short sequence completely; false when any of it cannot be converted.
    bool ConvertWhole(std::string_view in, std::string& out) {
        if (!Usable()) return false;
        Reset();
        char buffer[32];
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        if (Step(&src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0) {
            return false;
        }
        out.assign(buffer, sizeof buffer - dstLeft);
        return true;
    }

  private:
    iconv_t cd_;
};

// What replaces a sequence that a conversion cannot take, and the sequence's input length.
struct Substitute {
    std::string text;
    size_t length;
};

// Converts `in` with `primary`; every sequence it cannot convert is replaced by what
// `substitute(rest of the input)` gives.
template <typename SubstituteFor>
std::string Convert(Descriptor& primary, std::string_view in, SubstituteFor substitute) {
    std::string out;
    if (in.empty() || !primary.Usable()) return out;
    out.resize(in.size() * 2 + 16);
    primary.Reset();
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t written = 0;
    while (srcLeft > 0) {
        char* dst = out.data() + written;
        size_t dstLeft = out.size() - written;
        size_t rc = primary.Step(&src, &srcLeft, &dst, &dstLeft);
        written = out.size() - dstLeft;
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL: an unconvertible or incomplete sequence.
        const Substitute replacement = substitute(std::string_view(src, srcLeft));
        if (out.size() - written < replacement.text.size()) out.resize(out.size() * 2 + 16);
        out.replace(written, replacement.text.size(), replacement.text);
        written += replacement.text.size();
        const size_t skip = std::min(srcLeft, std::max<size_t>(replacement.length, 1));
        src += skip;
        srcLeft -= skip;
        primary.Reset();
    }
    out.resize(written);
    return out;
}

size_t Utf8SequenceLength(std::string_view at) {
    const auto lead = static_cast<unsigned char>(at[0]);
    const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Skip the whole sequence only as far as its continuation bytes are really there.
    for (size_t i = 1; i < length; ++i) {
        if (i >= at.size()) return at.size();
        if ((static_cast<unsigned char>(at[i]) & 0xC0) != 0x80) return i;
    }
    return length;
}

// Bytes of the malformed code-page-936 sequence at the start of `at`.
size_t Cp936SequenceLength(std::string_view at) {
    if (static_cast<unsigned char>(at[0]) < 0x80 || at.size() < 2) return 1;
    const auto trail = static_cast<unsigned char>(at[1]);
    return (trail >= 0x40 && trail != 0x7F && trail != 0xFF) ? 2 : 1;
}

// Bytes of the UTF-16LE character at the start of `at`: 4 for a surrogate pair, else 2.
size_t Utf16SequenceLength(std::string_view at) {
    const auto unit = [&](size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(at[i]) |
                                     static_cast<unsigned char>(at[i + 1]) << 8);
    };
    if (at.size() < 4) return 2;
    const bool high = unit(0) >= 0xD800 && unit(0) <= 0xDBFF;
    const bool low = unit(2) >= 0xDC00 && unit(2) <= 0xDFFF;
    return high && low ? 4 : 2;
}

constexpr const char* kCp936 = "CP936";
constexpr const char* kGb18030 = "GB18030";
// UCS-4 in the machine's byte order: glibc's own form, one step from every other encoding.
constexpr const char* kUcs4 = "WCHAR_T";

// One direction of conversion: code page 936 first, so that its characters keep their bytes,
// GB18030 for what code page 936 lacks.
struct Direction {
    Descriptor cp936;
    Descriptor gb18030;
};

// Local text into the direction's encoding: a four-byte form through GB18030, anything else that
// code page 936 cannot read as `question` (in that encoding).
std::string FromLocal(Direction& direction, std::string_view text, std::string_view question) {
    return Convert(direction.cp936, text, [&](std::string_view at) {
        if (!IsFourByteCharAt(at, 0))
            return Substitute{std::string(question), Cp936SequenceLength(at)};
        Substitute four{std::string(question), 4};
        direction.gb18030.ConvertWhole(at.substr(0, 4), four.text);
        return four;
    });
}

// Text in another encoding into local text. Text that code page 936 holds whole takes one direct
// conversion. Otherwise the text goes first into UCS-4 (malformed input becomes '?'), then into
// code page 936, where a character that code page 936 lacks gets its four-byte form: glibc,
// meeting a character that a chained conversion cannot take, converts the rest of its buffer
// again, so text full of such characters would take quadratic time in one stage. GB18030 also has
// two-byte codes for a few characters that code page 936 lacks, but code page 936 reads those
// bytes as other characters: such a character becomes '?'.
template <typename SequenceLength>
Text ToLocal(Descriptor& direct, Descriptor& toUcs4, std::string_view in,
             SequenceLength sequenceLength) {
    bool whole = true;
    Text local = Convert(direct, in, [&](std::string_view rest) {
        whole = false;
        return Substitute{"", rest.size()};
    });
    if (whole) return local;

    static const char32_t question = U'?';
    const std::string_view ucs4Question(reinterpret_cast<const char*>(&question), 4);
    const std::string ucs4 = Convert(toUcs4, in, [&](std::string_view at) {
        return Substitute{std::string(ucs4Question), sequenceLength(at)};
    });
    thread_local Direction fromUcs4{{kCp936, kUcs4}, {kGb18030, kUcs4}};
    return Convert(fromUcs4.cp936, ucs4, [&](std::string_view at) {
        Substitute substitute{"?", 4};
        std::string fourBytes;
        if (fromUcs4.gb18030.ConvertWhole(at.substr(0, 4), fourBytes) && fourBytes.size() == 4) {
            substitute.text = fourBytes;
        }
        return substitute;
    });
}

std::string_view Utf16Question() {
    static const char16_t question = u'?';
    return std::string_view(reinterpret_cast<const char*>(&question), 2);
}

}  // namespace

std::string Cp936ToUtf8(std::string_view text) {
    if (IsAscii(text)) return std::string(text);
    thread_local Direction direction{{"UTF-8", kCp936}, {"UTF-8", kGb18030}};
    return FromLocal(direction, text, "?");
}

Text Utf8ToCp936(std::string_view utf8) {
    if (IsAscii(utf8)) return Text(utf8);
    thread_local Descriptor direct(kCp936, "UTF-8");
    thread_local Descriptor toUcs4(kUcs4, "UTF-8");
    return ToLocal(direct, toUcs4, utf8, Utf8SequenceLength);
}

std::u16string Cp936ToUtf16(std::string_view text) {
    thread_local Direction direction{{"UTF-16LE", kCp936}, {"UTF-16LE", kGb18030}};
    const std::string raw = FromLocal(direction, text, Utf16Question());
    std::u16string result(raw.size() / 2, u'\0');
    std::memcpy(result.data(), raw.data(), result.size() * 2);
    return result;
}

Text Utf16ToCp936(std::u16string_view utf16) {
    thread_local Descriptor direct(kCp936, "UTF-16LE");
    thread_local Descriptor toUcs4(kUcs4, "UTF-16LE");
    const std::string_view raw(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2);
    return ToLocal(direct, toUcs4, raw, Utf16SequenceLength);
}

}  // namespace vt
