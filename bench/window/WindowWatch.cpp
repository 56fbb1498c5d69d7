// SPDX-License-Identifier: MIT
// window_watch: the window's stopwatch, for window-bench.sh. It works the real program in an X
// display as the user does, through the XTEST extension, and watches the screen's own pixels:
//
//   window_watch open WINDOW_ID PID    double-clicks the first name of the list and prints the
//                                      milliseconds until the text pane shows text, then the
//                                      program's resident and peak memory in KiB
//   window_watch end WINDOW_ID         clicks into the text, presses Ctrl+End and prints the
//                                      milliseconds until the pane has changed; then Ctrl+A,
//                                      and the milliseconds until the selection shows
//   window_watch follow WINDOW_ID FILE selects the list's first name, times the arrow keys
//                                      (Down and Up in turn) from the key to the list's pixels
//                                      changing, then makes FILE and goes on pressing them
//                                      until the status bar changes and 1.5 s beyond; prints
//                                      the milliseconds until the change, the worst and the
//                                      median key from FILE on, the median key before, and
//                                      how many keys were timed
//
// The layout is found from the pixels: the list and the text pane are the white areas below
// the bars, the list left of the splitter; text is any dark pixel in them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Image {
    XImage* p = nullptr;
    explicit Image(XImage* image) : p(image) {}
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image()
    {
        if (p)
            XDestroyImage(p);
    }
    [[nodiscard]] unsigned long At(int x, int y) const { return XGetPixel(p, x, y); }
    [[nodiscard]] bool White(int x, int y) const { return (At(x, y) & 0xFFFFFF) == 0xFFFFFF; }
    [[nodiscard]] bool Dark(int x, int y) const
    {
        const unsigned long v = At(x, y);
        return ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) < 3 * 128;
    }
};

Image Grab(Display* d, Window w, int x, int y, int width, int height)
{
    return Image(XGetImage(d, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap));
}

struct Layout {
    int width = 0;
    int height = 0;
    int top = 0;        // the first white row, the top of both panes
    int listRight = 0;  // the last white column of the list
    int textLeft = 0;   // the first white column of the text pane
};

bool FindLayout(Display* d, Window w, Layout& layout)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, w, &attributes))
        return false;
    layout.width = attributes.width;
    layout.height = attributes.height;
    const Image image = Grab(d, w, 0, 0, layout.width, layout.height);
    if (!image.p)
        return false;
    // Down a column near the list's right edge, where names seldom reach, to the first white;
    // across the middle of the panes, where the list holds no name, to the splitter.
    const int x = 90;
    for (layout.top = 0; layout.top < layout.height && !image.White(x, layout.top); ++layout.top) {
    }
    const int y = (layout.top + layout.height) / 2;
    for (layout.listRight = x; layout.listRight < layout.width && image.White(layout.listRight + 1, y); ++layout.listRight) {
    }
    for (layout.textLeft = layout.listRight + 1; layout.textLeft < layout.width && !image.White(layout.textLeft, y);
         ++layout.textLeft) {
    }
    return layout.top < layout.height - 40 && layout.textLeft < layout.width - 40;
}

// The first row of the region that holds a dark pixel, or -1.
int FirstDarkRow(const Image& image, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (image.Dark(x, y))
                return y;
        }
    }
    return -1;
}

void Click(Display* d, int x, int y, unsigned button, int times)
{
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    for (int i = 0; i < times; ++i) {
        XTestFakeButtonEvent(d, button, True, CurrentTime);
        XTestFakeButtonEvent(d, button, False, CurrentTime);
    }
    XFlush(d);
}

void Key(Display* d, KeySym modifier, KeySym key)
{
    const KeyCode m = XKeysymToKeycode(d, modifier);
    const KeyCode k = XKeysymToKeycode(d, key);
    XTestFakeKeyEvent(d, m, True, CurrentTime);
    XTestFakeKeyEvent(d, k, True, CurrentTime);
    XTestFakeKeyEvent(d, k, False, CurrentTime);
    XTestFakeKeyEvent(d, m, False, CurrentTime);
    XFlush(d);
}

void Key(Display* d, KeySym key)
{
    const KeyCode k = XKeysymToKeycode(d, key);
    XTestFakeKeyEvent(d, k, True, CurrentTime);
    XTestFakeKeyEvent(d, k, False, CurrentTime);
    XFlush(d);
}

bool SameImage(const Image& a, const Image& b, int height)
{
    return std::memcmp(a.p->data, b.p->data,
                       static_cast<std::size_t>(a.p->bytes_per_line) * static_cast<std::size_t>(height)) == 0;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Waits until changed(image of the region) holds; the milliseconds since start, or -1 after 60 s.
template <class Changed>
double WaitFor(Display* d, Window w, int x, int y, int width, int height, Clock::time_point start, Changed changed)
{
    for (;;) {
        const Image image = Grab(d, w, x, y, width, height);
        if (image.p && changed(image))
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (Clock::now() - start > std::chrono::seconds(60))
            return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

long StatusKib(long pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_watch open WINDOW_ID PID | end WINDOW_ID | follow WINDOW_ID FILE\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    const std::string command = argv[1];
    const auto w = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    if (command == "follow" && argc == 4) {
        // A list of many names fills its pane, scroll bars and all: the panes' top is the first
        // white row down the middle of the text pane, which is empty, and the names' left part
        // shows a row's selection as well as the whole row does.
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(d, w, &attributes))
            return 1;
        Layout layout;
        layout.width = attributes.width;
        layout.height = attributes.height;
        {
            const Image image = Grab(d, w, 0, 0, layout.width, layout.height);
            if (!image.p)
                return 1;
            for (layout.top = 0; layout.top < layout.height && !image.White(layout.width / 2, layout.top); ++layout.top) {
            }
        }
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &rootX, &rootY, &child);
        const int listWidth = 60;
        const int listHeight = std::min(120, layout.height - layout.top - 40);
        // The names show once the chooser's scan has filled the list.
        int row = -1;
        for (const auto start = Clock::now(); row < 0 && Clock::now() - start < std::chrono::seconds(60);) {
            const Image list = Grab(d, w, 2, layout.top, listWidth, listHeight);
            row = list.p ? FirstDarkRow(list, listWidth, listHeight) : -1;
            if (row < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (row < 0) {
            std::fprintf(stderr, "window_watch: the list is empty\n");
            return 1;
        }
        Click(d, rootX + 12, rootY + layout.top + row + 3, 1, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // One arrow key, Down and Up in turn: the milliseconds until the list shows it.
        bool bDown = true;
        const auto timeKey = [&] {
            const Image before = Grab(d, w, 2, layout.top, listWidth, listHeight);
            const auto start = Clock::now();
            Key(d, bDown ? XK_Down : XK_Up);
            bDown = !bDown;
            return WaitFor(d, w, 2, layout.top, listWidth, listHeight, start,
                           [&](const Image& image) { return !SameImage(image, before, listHeight); });
        };
        std::vector<double> before;
        for (int i = 0; i < 10; ++i) {
            before.push_back(timeKey());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The status bar's message pane, left of the lock indicators.
        const int statusY = layout.height - 22;
        const int statusWidth = layout.width / 2;
        const Image status = Grab(d, w, 2, statusY, statusWidth, 18);
        const auto start = Clock::now();
        const int fd = ::open(argv[3], O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "window_watch: cannot make %s\n", argv[3]);
            return 1;
        }
        ::close(fd);
        // The keys go on for a while after the count shows: the list lays its names out again
        // after it has changed, and a window held up by that would be missed otherwise.
        constexpr double kAfterMs = 1500;
        std::vector<double> meanwhile;
        double shown = -1;
        while (Clock::now() - start < std::chrono::seconds(60)) {
            const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (shown >= 0 && elapsed > shown + kAfterMs)
                break;
            const double ms = timeKey();
            if (ms < 0)
                break;
            meanwhile.push_back(ms);
            if (shown < 0) {
                const Image now = Grab(d, w, 2, statusY, statusWidth, 18);
                if (now.p && !SameImage(now, status, 18))
                    shown = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const double worst = meanwhile.empty() ? -1 : *std::max_element(meanwhile.begin(), meanwhile.end());
        std::printf("%.1f %.1f %.1f %.1f %zu\n", shown, worst, Median(meanwhile), Median(before), meanwhile.size());
        return shown < 0 ? 1 : 0;
    }
    Layout layout;
    if (!FindLayout(d, w, layout)) {
        std::fprintf(stderr, "window_watch: no list and text pane found\n");
        return 1;
    }
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &rootX, &rootY, &child);
    const int textWidth = layout.width - layout.textLeft - 30;
    const int textHeight = layout.height - layout.top - 60;

    if (command == "open" && argc == 4) {
        const Image list = Grab(d, w, 2, layout.top, layout.listRight - 2, layout.height - layout.top - 40);
        const int row = FirstDarkRow(list, layout.listRight - 2, layout.height - layout.top - 40);
        if (row < 0) {
            std::fprintf(stderr, "window_watch: the list is empty\n");
            return 1;
        }
        const auto start = Clock::now();
        Click(d, rootX + 12, rootY + layout.top + row + 3, 1, 2);
        const double ms = WaitFor(d, w, layout.textLeft, layout.top, textWidth, 40, start, [&](const Image& image) {
            return FirstDarkRow(image, textWidth, 40) >= 0;
        });
        const long pid = std::atol(argv[3]);
        std::printf("%.1f %ld %ld\n", ms, StatusKib(pid, "VmRSS:"), StatusKib(pid, "VmHWM:"));
        return ms < 0 ? 1 : 0;
    }
    if (command == "end") {
        Click(d, rootX + layout.textLeft + 20, rootY + layout.top + 20, 1, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const Image before = Grab(d, w, layout.textLeft, layout.top, textWidth, textHeight);
        const auto startEnd = Clock::now();
        Key(d, XK_Control_L, XK_End);
        const double msEnd = WaitFor(d, w, layout.textLeft, layout.top, textWidth, textHeight, startEnd,
                                     [&](const Image& image) {
                                         return std::memcmp(image.p->data, before.p->data,
                                                            static_cast<std::size_t>(image.p->bytes_per_line) *
                                                                static_cast<std::size_t>(textHeight)) != 0;
                                     });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto startAll = Clock::now();
        Key(d, XK_Control_L, XK_a);
        // The selection shows as a colour that is neither white, grey nor black.
        const double msAll = WaitFor(d, w, layout.textLeft, layout.top, textWidth, textHeight, startAll,
                                     [&](const Image& image) {
                                         for (int y = 0; y < textHeight; y += 3) {
                                             for (int x = 0; x < textWidth; x += 3) {
                                                 const unsigned long v = image.At(x, y);
                                                 const auto r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
                                                 if (b > r + 40 || b > g + 40)
                                                     return true;
                                             }
                                         }
                                         return false;
                                     });
        std::printf("%.1f %.1f\n", msEnd, msAll);
        return msEnd < 0 || msAll < 0 ? 1 : 0;
    }
    std::fprintf(stderr, "usage: window_watch open WINDOW_ID PID | end WINDOW_ID | follow WINDOW_ID FILE\n");
    return 2;
}
