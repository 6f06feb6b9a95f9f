// Start-up of the window program against a bare Qt window (bare_window.cpp): alternating runs of
// both on an X server of the benchmark's own (Xvfb, 1366x768, no window manager), each timed from
// the start of the process to its first painted frame, with the processor time it used and its
// peak resident memory up to then (medians).
//   kalvora-bench-startup [RUNS [PROGRAM]]   (default 7 runs of the kalvora built with this; one
//                                            unmeasured run of each comes first)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Xvfb {
    pid_t pid = -1;
    std::string display;
    ~Xvfb()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    bool start()
    {
        // A black root: a window not painted yet shows black.
        display = kalvora::testing::StartXvfb("1366x768x24", pid, {"-br"});
        return !display.empty();
    }
};

struct Run {
    double frameMs = -1;  // < 0: no frame
    double mapMs = -1;
    double cpuMs = -1;  // processor time the program had used by its first frame
    long peakKb = 0;
};

// The processor time a process has had so far (on a loaded machine this, more than the time on
// the clock, tells what the start-up costs).
double CpuMs(pid_t pid)
{
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    return schedstat >> ns ? ns / 1e6 : -1;
}

long PeakRssKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// More than one colour in the window's top rows: the menu bar's text is drawn.
bool Painted(Display* dpy, Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable) return false;
    const int rows = std::min(a.height, 48);
    XImage* image = XGetImage(dpy, w, 0, 0, a.width, rows, AllPlanes, ZPixmap);
    if (!image) return false;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool painted = false;
    for (int y = 0; y < rows && !painted; ++y)
        for (int x = 0; x < a.width && !painted; ++x) painted = XGetPixel(image, x, y) != first;
    XDestroyImage(image);
    return painted;
}

Run Measure(Display* dpy, const std::string& display, const char* program)
{
    char home[] = "/tmp/kalvora-startup-XXXXXX";
    if (!::mkdtemp(home)) return {};
    const std::string h = home, runtime = h + "/run", config = h + "/config";
    ::mkdir(runtime.c_str(), 0700);
    ::mkdir(config.c_str(), 0700);
    const std::string env[] = {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "HOME=" + h,
                               "XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + config,
                               "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    XSync(dpy, True);  // nothing left over from the previous run
    Run run;
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        char* argv[] = {const_cast<char*>(program), nullptr};
        ::execve(program, argv, envp.data());
        ::_exit(127);
    }
    const auto ms = [&t0] { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); };
    Window mapped = 0;
    while (ms() < 30000) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == MapNotify && !mapped && !e.xmap.override_redirect) {
                mapped = e.xmap.window;
                run.mapMs = ms();
            }
        }
        if (mapped && Painted(dpy, mapped)) {
            run.frameMs = ms();
            run.peakKb = PeakRssKb(pid);
            run.cpuMs = CpuMs(pid);
            break;
        }
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        ::poll(&p, 1, mapped ? 1 : 5);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(h, ignored);
    return run;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Series {
    const char* name;
    const char* path;
    std::vector<double> frameMs, mapMs, cpuMs, peakMb;
    int failed = 0;
    void add(const Run& r)
    {
        if (r.frameMs < 0) {
            ++failed;
            return;
        }
        frameMs.push_back(r.frameMs);
        mapMs.push_back(r.mapMs);
        cpuMs.push_back(r.cpuMs);
        peakMb.push_back(r.peakKb / 1024.0);
    }
    void print() const
    {
        std::printf("  %-12s first frame median %6.1f ms (min %6.1f, max %6.1f; mapped %6.1f), processor %6.1f ms, peak RSS %5.1f MB",
                    name, Median(frameMs), frameMs.empty() ? 0 : *std::min_element(frameMs.begin(), frameMs.end()),
                    frameMs.empty() ? 0 : *std::max_element(frameMs.begin(), frameMs.end()), Median(mapMs),
                    Median(cpuMs), Median(peakMb));
        if (failed) std::printf(", %d runs without a frame", failed);
        std::printf("\n");
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    Xvfb server;
    if (!server.start()) {
        std::fprintf(stderr, "startup bench: Xvfb could not be started\n");
        return 1;
    }
    Display* dpy = XOpenDisplay(server.display.c_str());
    if (!dpy) {
        std::fprintf(stderr, "startup bench: cannot open display %s\n", server.display.c_str());
        return 1;
    }
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    Series window{"kalvora", argc > 2 ? argv[2] : KALVORA_WINDOW_PATH, {}, {}, {}, {}};
    Series bare{"bare window", KALVORA_BARE_WINDOW_PATH, {}, {}, {}, {}};
    Measure(dpy, server.display, window.path);  // files into the page cache
    Measure(dpy, server.display, bare.path);
    for (int i = 0; i < runs; ++i) {
        window.add(Measure(dpy, server.display, window.path));
        bare.add(Measure(dpy, server.display, bare.path));
    }
    std::printf("start-up, %d alternating runs each, Xvfb 1366x768:\n", runs);
    window.print();
    bare.print();
    if (!window.frameMs.empty() && !bare.frameMs.empty())
        std::printf("  ratio: first frame %.2fx, processor time %.2fx, peak RSS %.2fx\n",
                    Median(window.frameMs) / Median(bare.frameMs), Median(window.cpuMs) / Median(bare.cpuMs),
                    Median(window.peakMb) / Median(bare.peakMb));
    XCloseDisplay(dpy);
    return window.failed || bare.failed ? 1 : 0;
}
