#pragma once
// The start of the program in a desktop session. One program runs per session and is reached
// over the session bus: a later start hands its request to it and ends, so `veltrace --capture`
// bound to a key starts a capture in the running program (or, started alone, starts the program
// and captures).

#include <memory>

namespace vt {

class MainWindow;
class SessionProgram;

class SessionStart {
  public:
    // Takes the session for this program or hands the request (capture when `capture`, else
    // show the window) to the program that already has it.
    explicit SessionStart(bool capture);
    ~SessionStart();

    // True when the running program took this start's request: this start ends at once.
    bool HandedOver() const { return handedOver_; }

    // Once the main window is shown: other starts' requests reach it from now on, and this
    // start's own `--capture` begins.
    void Serve(MainWindow& window);

  private:
    std::unique_ptr<SessionProgram> program_;
    bool capture_ = false;
    bool handedOver_ = false;
};

}  // namespace vt
