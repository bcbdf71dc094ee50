#pragma once
// Appends recognised lines to the result box in batches. Every change of the box puts its whole
// text on the clipboard and lays out its last paragraph again, so appending a line at a time costs
// time that grows with the square of the answer; a batch at a time keeps it linear.

#include <chrono>

#include "platform/main_window_services.h"
#include "text/text.h"

namespace vt {

class ResultBatches {
  public:
    explicit ResultBatches(MainWindowServices& window);

    // Queues `text` for the end of the box and appends the queue once it has waited long enough:
    // a tenth of a second at first, and at least four times as long as the last append took, so
    // that the window spends most of its time on the user.
    void Add(const Text& text);
    // Appends what is queued.
    void Flush();

  private:
    using Clock = std::chrono::steady_clock;

    MainWindowServices& window_;
    Text queued_;
    Clock::time_point due_;
};

}  // namespace vt
