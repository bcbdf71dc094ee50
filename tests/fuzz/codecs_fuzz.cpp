// Checks the wide encoders against the plain rules: Base64 of any bytes, and URL encoding of any
// text with and without the unreserved characters kept (the first byte chooses how much of the
// input is made Base64-like, so that the wide paths see mostly kept text too); and the
// conversions between local text, UTF-8 and UTF-16.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "codecs/base64.h"
#include "codecs/url_encode.h"
#include "support/plain_codecs.h"
#include "text/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (vt::Base64Encode(vt::Bytes(data, data + size)) != vt::test::PlainBase64(bytes))
        std::abort();
    for (bool keep : {false, true}) {
        if (vt::UrlEncode(bytes, keep, false) != vt::test::PlainUrlEncode(bytes, keep))
            std::abort();
    }
    // The input as mostly kept text: every byte but one in `spacing` folded into the alphabet.
    const unsigned spacing = size == 0 ? 1 : 1 + data[0] % 64;
    std::string mostlyKept = bytes;
    for (size_t i = 0; i < mostlyKept.size(); ++i) {
        if (i % spacing != 0) mostlyKept[i] = static_cast<char>('A' + data[i] % 26);
    }
    if (vt::UrlEncode(mostlyKept, true, false) != vt::test::PlainUrlEncode(mostlyKept, true)) {
        std::abort();
    }
    // Any bytes as local text convert alike through UTF-8 and UTF-16, and what comes back is
    // stable; any bytes as UTF-8 give local text that round-trips.
    const vt::Text viaUtf8 = vt::Utf8ToCp936(vt::Cp936ToUtf8(bytes));
    if (vt::Utf16ToCp936(vt::Cp936ToUtf16(bytes)) != viaUtf8) std::abort();
    if (vt::Utf8ToCp936(vt::Cp936ToUtf8(viaUtf8)) != viaUtf8) std::abort();
    const vt::Text fromUtf8 = vt::Utf8ToCp936(bytes);
    if (vt::Utf8ToCp936(vt::Cp936ToUtf8(fromUtf8)) != fromUtf8) std::abort();
    return 0;
}
