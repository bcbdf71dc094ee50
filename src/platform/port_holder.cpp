/*
 * Finds who listens on a local TCP port by scanning /proc. The IPv4 and then the IPv6 socket
 * tables give the listening socket's owner uid and inode. Each process's fd directory is then
 * searched for a link to that inode, and the process's comm file supplies its name. The pid stays
 * 0 when no readable descriptor points to the socket.
 */
#include "platform/port_holder.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace vt {
namespace {

constexpr const char* kListenState = "0A";

struct ListeningSocket {
    unsigned uid = 0;
    std::string inode;
};

// A line of /proc/net/tcp{,6}: "sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...",
// the local address as "<hex address>:<hex port>".
bool ListensOn(const std::string& line, int port, ListeningSocket& socket) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, timeout;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >>
          socket.uid >> timeout >> socket.inode)) {
        return false;
    }
    const size_t colon = local.rfind(':');
    if (colon == std::string::npos || state != kListenState) return false;
    try {
        // The port follows the last colon, in hex; for example "0100007F:1F90" gives port 8080.
        return std::stoi(local.substr(colon + 1), nullptr, 16) == port;
    } catch (const std::exception&) {
        return false;
    }
}

bool FindListeningSocket(int port, ListeningSocket& socket) {
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            if (ListensOn(line, port, socket)) return true;
        }
    }
    return false;
}

// The process holding the socket `inode` open, or 0; only processes whose descriptors can be
// read are seen.
int ProcessWithSocket(const std::string& inode) {
    // Each descriptor of a socket is a symlink whose target reads "socket:[<inode>]".
    const std::string link = "socket:[" + inode + "]";
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = process.path().filename();
        // Skips /proc entries that are not process ids, such as "self".
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process whose fd directory cannot be read, or that exits during the scan, is passed
        // over without an error.
        std::error_code unreadable;
        for (const auto& fd :
             std::filesystem::directory_iterator(process.path() / "fd", unreadable)) {
            std::error_code gone;
            if (std::filesystem::read_symlink(fd.path(), gone) == link) return std::stoi(pid);
        }
    }
    return 0;
}

std::string ProcessName(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

}  // namespace

PortHolder FindPortHolder(int port) {
    ListeningSocket socket;
    if (!FindListeningSocket(port, socket)) return {};
    PortHolder holder{true, socket.uid, ProcessWithSocket(socket.inode), {}};
    if (holder.pid != 0) holder.name = ProcessName(holder.pid);
    return holder;
}

std::string UserName(unsigned uid) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r returns 0 with a null result when no entry exists, so both are checked.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found) {
        return found->pw_name;
    }
    return std::to_string(uid);
}

}  // namespace vt
