#pragma once
// One program per desktop session, reachable on the session bus: `veltrace --capture` (a command
// that the user binds to a key in the desktop's keyboard settings) starts a capture in the
// program that already runs, and starting the program a second time brings the first forward.

#include <QObject>
#include <functional>
#include <vector>

namespace vt {

enum class ProgramRequest { kShow, kCapture };

// Asks the program that already runs in this session to carry out `request`. True when it has
// taken it; false when none runs or the session has no bus.
bool AskRunningProgram(ProgramRequest request);

// This program's presence on the session bus, from Register() to destruction.
class SessionProgram : public QObject {
    Q_OBJECT
  public:
    SessionProgram();
    ~SessionProgram() override;

    // Takes the program's name on the session bus. False when another program holds it (or
    // took it first) or there is no session bus: then nothing can reach this program.
    bool Register();

    // `handle` runs on the GUI thread for every request that another start of the program
    // sends; requests that came before it was set run now, in their order.
    void SetHandler(std::function<void(ProgramRequest)> handle);

  private:
    class Adaptor;
    void Deliver(ProgramRequest request);

    std::function<void(ProgramRequest)> handle_;
    std::vector<ProgramRequest> waiting_;
    bool registered_ = false;
};

}  // namespace vt
