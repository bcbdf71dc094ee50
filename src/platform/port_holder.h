#pragma once
// Which program listens on a TCP port of this machine, as far as /proc shows it: the socket's
// owner always, the process only when it is the user's own (or the caller is root).

#include <string>

namespace vt {

struct PortHolder {
    bool listening = false;  // a listening socket on the port was seen
    unsigned uid = 0;        // the socket's owner
    int pid = 0;             // 0 when the process cannot be seen
    std::string name;        // the process's name; empty when it cannot be seen
};

PortHolder FindPortHolder(int port);

// The login name of `uid`, or its number when it has none.
std::string UserName(unsigned uid);

}  // namespace vt
