#pragma once
// Conversions between local text (GB18030: code page 936 with its own bytes, four-byte forms for
// every other character), UTF-8 and UTF-16, on glibc iconv. Nothing that Unicode holds is lost;
// characters beyond the Basic Multilingual Plane are surrogate pairs in UTF-16. Malformed input
// (invalid UTF-8, an unpaired surrogate, a byte sequence that is no character) becomes '?'; a
// conversion never fails and never truncates.

#include <string>
#include <string_view>

#include "text/text.h"

namespace vt {

std::string Cp936ToUtf8(std::string_view text);
Text Utf8ToCp936(std::string_view utf8);
std::u16string Cp936ToUtf16(std::string_view text);
Text Utf16ToCp936(std::u16string_view utf16);

}  // namespace vt
