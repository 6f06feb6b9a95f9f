#pragma once
// An X server of the caller's own (Xvfb) on a display it picks itself.

#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kalvora::testing {

// Starts Xvfb with a screen of `screen` ("1366x768x24") and the given further arguments; returns
// ":N" once the server is ready, or an empty string. `pid` is the server's process, or -1.
inline std::string StartXvfb(const char* screen, pid_t& pid, const std::vector<std::string>& extra = {})
{
    pid = -1;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    pid = ::fork();
    if (pid == 0) {
        ::fcntl(fds[1], F_SETFD, 0);  // Xvfb writes its display number here when ready
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-nolisten", "tcp"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"-screen", "0", screen});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp("Xvfb", argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (::poll(&p, 1, 30000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (pid < 0 || number.empty()) return {};
    return ":" + number;
}

}  // namespace kalvora::testing
