#include "service/http/pixel_budget.h"

#include <malloc.h>

namespace vt::ocrd {
namespace {

// Smaller pictures leave too little behind to be worth the time of giving it back.
constexpr std::uint64_t kGiveMemoryBackFrom = 1920 * 1080;

}  // namespace

PixelBudget::Share PixelBudget::Take(ImageSize size, std::uint64_t workingBytes) {
    return Share(budget_.Take((DecodedBytes(size) + workingBytes + 2) / 3));
}

PixelBudget::Share& PixelBudget::Share::operator=(Share&& other) noexcept {
    if (this != &other) {
        GiveBack();
        share_ = std::move(other.share_);
    }
    return *this;
}

PixelBudget::Share::~Share() {
    GiveBack();
}

void PixelBudget::Share::GiveBack() {
    if (share_.amount() >= kGiveMemoryBackFrom) malloc_trim(0);
    share_ = Budget::Share();
}

}  // namespace vt::ocrd
