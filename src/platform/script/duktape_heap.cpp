#include "platform/script/duktape_heap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "duktape.h"
#include "platform/script/sandbox_script.h"

namespace vt {
namespace {

using Clock = HeapBudget::Clock;

// Duktape calls this only for an error outside every protected call, which this file never
// makes; there is no way to go on from it.
void OnFatal(void*, const char* message) {
    std::fprintf(stderr, "script engine: fatal error: %s\n", message ? message : "");
    std::abort();
}

// Conversions that may run script (toString, valueOf), made inside a protected call.
duk_ret_t ToText(duk_context* ctx, void*) {
    duk_to_string(ctx, -1);
    return 1;
}
duk_ret_t ToNumber(duk_context* ctx, void*) {
    duk_to_number(ctx, -1);
    return 1;
}

bool IsEncodedSurrogate(std::string_view text, size_t i, unsigned char low, unsigned char high) {
    if (i + 3 > text.size() || static_cast<unsigned char>(text[i]) != 0xED) return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    return second >= low && second <= high &&
           (static_cast<unsigned char>(text[i + 2]) & 0xC0) == 0x80;
}

// Duktape holds a character beyond the Basic Multilingual Plane as a surrogate pair, each half
// in three bytes (CESU-8); the program reads UTF-8, so each pair becomes its four-byte form. An
// unpaired half stays as it is, which the conversion to local text reads as malformed.
std::string Utf8FromEngine(std::string_view engine) {
    std::string utf8;
    utf8.reserve(engine.size());
    for (size_t i = 0; i < engine.size();) {
        if (!IsEncodedSurrogate(engine, i, 0xA0, 0xAF) ||
            !IsEncodedSurrogate(engine, i + 3, 0xB0, 0xBF)) {
            utf8 += engine[i++];
            continue;
        }
        const auto bits = [&](size_t k, unsigned mask) {
            return static_cast<char32_t>(static_cast<unsigned char>(engine[i + k]) & mask);
        };
        const char32_t high = (bits(1, 0x0F) << 6) | bits(2, 0x3F);
        const char32_t low = (bits(4, 0x0F) << 6) | bits(5, 0x3F);
        const char32_t character = 0x10000 + (high << 10) + low;
        utf8 += static_cast<char>(0xF0 | (character >> 18));
        utf8 += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (character & 0x3F));
        i += 6;
    }
    return utf8;
}

// Converts the value on top of the stack.
ScriptValue Convert(duk_context* ctx, Want want) {
    ScriptValue value;
    if (want == Want::Boolean) value.truth = duk_to_boolean(ctx, -1);
    if (want == Want::Nothing || want == Want::Boolean || duk_is_null_or_undefined(ctx, -1)) {
        return value;
    }
    if (want == Want::Text && duk_safe_call(ctx, ToText, nullptr, 1, 1) == DUK_EXEC_SUCCESS) {
        duk_size_t length = 0;
        const char* utf8 = duk_get_lstring(ctx, -1, &length);
        value.utf8 = Utf8FromEngine(std::string_view(utf8, length));
    }
    if (want == Want::Number && duk_safe_call(ctx, ToNumber, nullptr, 1, 1) == DUK_EXEC_SUCCESS) {
        value.number = duk_get_number(ctx, -1);
        if (std::isnan(value.number)) value.number = 0;
    }
    return value;
}

}  // namespace

DuktapeHeap::DuktapeHeap(const ScriptLimits& limits) : limits_(limits) {
    budget_.memoryBound = limits.memoryBound;
    ctx_ = duk_create_heap(BudgetAlloc, BudgetRealloc, BudgetFree, &budget_, OnFatal);
    ScriptValue ignored;
    if (ctx_ && !Evaluate(kSandboxScript, Want::Nothing, ignored)) Release();
}

DuktapeHeap::~DuktapeHeap() {
    Release();
}

ScriptValue DuktapeHeap::Run(std::string_view source, Want want) {
    ScriptValue value;
    Evaluate(source, want, value);
    return value;
}

bool DuktapeHeap::Evaluate(std::string_view source, Want want, ScriptValue& value) {
    if (!ctx_) return false;
    const Clock::time_point start = Clock::now();
    budget_.deadline =
        start + std::min<Clock::duration>(limits_.callBudget, limits_.engineBudget - used_);
    const bool ok = duk_peval_lstring(ctx_, source.data(), source.size()) == 0;
    if (ok) value = Convert(ctx_, want);
    duk_set_top(ctx_, 0);
    used_ += Clock::now() - start;
    budget_.deadline = Clock::time_point::max();
    if (budget_.Exceeded() || used_ >= limits_.engineBudget) {
        Release();
        value = {};
        return false;
    }
    return ok;
}

void DuktapeHeap::Release() {
    if (ctx_) duk_destroy_heap(ctx_);
    ctx_ = nullptr;
}

}  // namespace vt
