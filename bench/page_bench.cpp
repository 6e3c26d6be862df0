// A big page in the view: time from the load request to the first screen painted, the longest
// stretch the GUI thread was busy while the page loaded, scrolling frames (cold and warm), laying
// out again on a resize, a small page from text to pixels, and the peak memory of the process.
//   page_bench [runs] [page.html[#anchor]] [loads|first]
// With "loads", only `page.html` is loaded again and again as a small page is (text to the first
// screen painted, on the GUI thread), its style sheets read from the files around it. With
// "first", the big page's loads alone are timed (request to first screen and to whole page).
// The page defaults to Debian's python library/os.html; its style sheets and pictures are read from
// the files around it. Figures in milliseconds; "best" is the best of `runs` runs.
#include "render/htmlview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

const char* const kDefaultPage = "/usr/share/doc/python3.11/html/library/os.html";

// Peak and current resident memory of this process in MB (from /proc).
double memoryMb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// CPU time in milliseconds of the calling thread or of the whole process. On a machine shared
// with other work, wall-clock figures grow with the load; CPU figures much less.
double cpuMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Stats {
    double median = 0, worst = 0, mean = 0;
};

Stats statsOf(std::vector<double> v)
{
    Stats s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.worst = v.back();
    double sum = 0;
    for (double x : v)
        sum += x;
    s.mean = sum / static_cast<double>(v.size());
    return s;
}

// A generated page of about `kb` kilobytes: headings, paragraphs with links, a list and a table.
QString smallPage(int kb)
{
    QString html = QStringLiteral("<html><head><title>Small</title><style>body{font-family:sans-serif;margin:1em 2em}"
                                  "h2{color:#335;border-bottom:1px solid #ccc}td{padding:2px 6px}</style></head><body>");
    for (int i = 0; html.size() < kb * 1024; ++i) {
        html += QStringLiteral("<h2 id=\"s%1\">Section %1</h2><p>Some text of section %1 with a <a href=\"p%1.htm\">link</a>, "
                               "<b>bold</b>, <i>italic</i> and <code>code()</code> words to lay out across a line or two of the "
                               "page.</p><ul><li>one item</li><li>another item</li></ul>"
                               "<table border=1><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>\n")
                    .arg(i);
    }
    return html + QStringLiteral("</body></html>");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // "page.html#anchor" opens the big page at the anchor.
    const QString pageArgument = QString::fromLocal8Bit(argc > 2 ? argv[2] : kDefaultPage);
    const QString anchor = pageArgument.contains(QLatin1Char('#')) ? pageArgument.section(QLatin1Char('#'), 1) : QString();
    const QString pagePath = QFileInfo(pageArgument.section(QLatin1Char('#'), 0, 0)).absoluteFilePath();

    // --- A small page: text to pixels (no request, no history) ---
    if (argc <= 3) {
        ql::HtmlView view;
        view.resize(1280, 1024);
        view.show();
        app.processEvents();
        for (const QString& page : {QStringLiteral("<html><body><p>One line.</p></body></html>"), smallPage(10),
                                    smallPage(40)}) {
            double best = 1e300, bestCpu = 1e300;
            for (int i = 0; i < runs; ++i) {
                QElapsedTimer t;
                t.start();
                const double cpu = cpuMs(CLOCK_THREAD_CPUTIME_ID);
                view.loadFromString(page, QStringLiteral("small.htm"));
                view.viewport()->repaint();
                best = std::min(best, msSince(t));
                bestCpu = std::min(bestCpu, cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpu);
            }
            std::printf("small page (%.1f KB): parse + layout + first screen painted: best %.1f ms (CPU %.1f ms)\n",
                        page.toUtf8().size() / 1024.0, best, bestCpu);
        }
    }

    if (!QFile::exists(pagePath)) {
        std::printf("big page: %s not found (install python3.11-doc or give a page as the second argument): skipped\n",
                    qPrintable(pagePath));
        return 0;
    }
    // The page's folder's parent serves as the root: "../_static/x.css" from library/os.html works.
    QDir root = QFileInfo(pagePath).dir();
    root.cdUp();
    const QString name = root.relativeFilePath(pagePath);
    auto readFile = [root](const QString& n) -> std::optional<QByteArray> {
        QFile f(root.filePath(n));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    };
    if (argc > 3 && QByteArray(argv[3]) == "loads") {
        QFile file(pagePath);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QString text = QString::fromUtf8(file.readAll());
        ql::HtmlView view;
        view.onStreamRequest = readFile;
        view.onImageRequest = readFile;
        view.resize(1280, 1024);
        view.show();
        app.processEvents();
        double best = 1e300, bestCpu = 1e300;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            const double cpu = cpuMs(CLOCK_THREAD_CPUTIME_ID);
            view.loadFromString(text, name);
            view.viewport()->repaint();
            best = std::min(best, msSince(t));
            bestCpu = std::min(bestCpu, cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpu);
        }
        std::printf("page %s (%.1f KB): parse + layout + first screen painted: best %.1f ms (CPU %.1f ms)\n",
                    qPrintable(name), text.toUtf8().size() / 1024.0, best, bestCpu);
        return 0;
    }
    std::printf("big page: %s (%lld KB)\n", qPrintable(pagePath), static_cast<long long>(QFileInfo(pagePath).size() / 1024));

    std::vector<double> firstScreen, firstScreenCpu, ready, stall, stallCpu;
    ql::HtmlView view;
    view.onStreamRequest = readFile;
    view.onImageRequest = readFile;
    bool busy = false;
    view.onProcessing = [&busy](bool on) { busy = on; };
    view.resize(1280, 1024);
    view.show();
    app.processEvents();
    for (int i = 0; i < runs; ++i) {
        view.loadFromString(QStringLiteral("<p>empty</p>"));
        app.processEvents();
        // The page left is deleted on a thread of its own: let that end before the clock starts.
        QThread::msleep(400);
        app.processEvents();
        // A timer ticking every 2 ms measures how long the GUI thread goes without handling events.
        QElapsedTimer sinceTick;
        double longest = 0, longestCpu = 0;
        double tickCpu = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        QTimer ticker;
        ticker.setInterval(2);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, msSince(sinceTick));
            sinceTick.restart();
            const double now = cpuMs(CLOCK_THREAD_CPUTIME_ID);
            longestCpu = std::max(longestCpu, now - tickCpu);
            tickCpu = now;
        });
        QElapsedTimer t;
        t.start();
        const double startCpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        sinceTick.start();
        ticker.start();
        view.loadFromFile(anchor.isEmpty() ? name : name + QLatin1Char('#') + anchor);
        // The first screen: the page (or the part of it made first) fills the viewport.
        QScrollBar* bar = view.verticalScrollBar();
        while (bar->maximum() == 0 && busy && t.elapsed() < 60000)
            app.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        view.viewport()->repaint();
        const double first = msSince(t);
        firstScreenCpu.push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - startCpu);
        const QString shots = qEnvironmentVariable("QL_BENCH_SHOTS"); // folder for pictures of both screens
        if (!shots.isEmpty() && i == 0)
            view.viewport()->grab().save(shots + QStringLiteral("/first-screen.png"));
        while (busy && t.elapsed() < 60000)
            app.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        view.viewport()->repaint();
        ticker.stop();
        if (!shots.isEmpty() && i == 0)
            view.viewport()->grab().save(shots + QStringLiteral("/whole-page.png"));
        longest = std::max(longest, msSince(sinceTick));
        longestCpu = std::max(longestCpu, cpuMs(CLOCK_THREAD_CPUTIME_ID) - tickCpu);
        stallCpu.push_back(longestCpu);
        firstScreen.push_back(first);
        ready.push_back(msSince(t));
        stall.push_back(longest);
    }
    std::printf("  memory after the loads: now %.0f MB, peak %.0f MB\n", memoryMb("VmRSS:"), memoryMb("VmHWM:"));
    const QSize size = view.contentSize();
    std::printf("  page laid out: %d x %d px\n", size.width(), size.height());
    std::printf("  request to first screen painted: best %.1f ms, median %.1f ms\n",
                *std::min_element(firstScreen.begin(), firstScreen.end()), statsOf(firstScreen).median);
    std::printf("    CPU time of the process meanwhile (all threads): best %.1f ms\n",
                *std::min_element(firstScreenCpu.begin(), firstScreenCpu.end()));
    std::printf("  request to whole page ready: best %.1f ms\n", *std::min_element(ready.begin(), ready.end()));
    std::printf("  longest GUI-thread stall during the load: best %.1f ms, worst %.1f ms\n",
                *std::min_element(stall.begin(), stall.end()), statsOf(stall).worst);
    std::printf("    the same in GUI-thread CPU time: best %.1f ms, worst %.1f ms\n",
                *std::min_element(stallCpu.begin(), stallCpu.end()), statsOf(stallCpu).worst);
    if (argc > 3 && std::strcmp(argv[3], "first") == 0)
        return 0;

    // --- Scrolling: 60 px steps over two screens never painted (cold), back over them (warm), and
    // whole screens. A real scroll leaves the GUI thread idle between frames; "with idle" gives it
    // that moment (not timed), "back to back" paints frame after frame.
    QScrollBar* bar = view.verticalScrollBar();
    auto scrollFrames = [&](int from, int step, int frames, bool idle) {
        std::vector<double> times;
        for (int i = 1; i <= frames; ++i) {
            QElapsedTimer t;
            t.start();
            bar->setValue(from + i * step);
            view.viewport()->repaint();
            times.push_back(msSince(t));
            if (idle)
                app.processEvents();
        }
        return statsOf(times);
    };
    auto report = [](const char* label, const Stats& s) {
        std::printf("  scroll frame, %s: median %.1f ms, worst %.1f ms\n", label, s.median, s.worst);
    };
    const int middle = bar->maximum() / 2;
    bar->setValue(middle);
    view.viewport()->repaint();
    app.processEvents();
    report("60 px steps, cold, back to back", scrollFrames(middle, 60, 34, false));
    std::vector<double> warm; // back and forth over rows painted already
    for (int i = 0; i < 34; ++i) {
        QElapsedTimer t;
        t.start();
        bar->setValue(middle + 34 * 60 - (i % 4) * 40);
        view.viewport()->repaint();
        warm.push_back(msSince(t));
    }
    report("40 px steps back and forth, warm", statsOf(warm));
    bar->setValue(middle / 3);
    view.viewport()->repaint();
    app.processEvents();
    report("60 px steps, cold, with idle", scrollFrames(middle / 3, 60, 34, true));
    report("whole screens, cold, back to back", scrollFrames(middle / 2, 1024, 20, false));

    std::printf("  memory after scrolling: now %.0f MB, peak %.0f MB\n", memoryMb("VmRSS:"), memoryMb("VmHWM:"));
    // --- Resizing: the page is laid out again for the new width (no parsing). Crossing a width
    // that a style sheet's @media rule names also computes the styles again.
    auto resizeTimes = [&](int a, int b) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            for (int width : {a, b}) {
                QElapsedTimer t;
                t.start();
                view.resize(width, 1024);
                view.viewport()->repaint();
                times.push_back(msSince(t));
            }
        }
        return times;
    };
    const std::vector<double> resizes = resizeTimes(1100, 1280);
    std::printf("  resize 1280 <-> 1100 px (lay out again + paint): best %.1f ms, median %.1f ms\n",
                *std::min_element(resizes.begin(), resizes.end()), statsOf(resizes).median);
    std::printf("  memory after resizing: now %.0f MB, peak %.0f MB\n", memoryMb("VmRSS:"), memoryMb("VmHWM:"));
    // Across an @media width the big page is made anew on a worker thread while the old one stays
    // shown: the resize itself costs the GUI thread little; the new page comes later.
    std::vector<double> mediaResizes, mediaReady;
    for (int i = 0; i < runs; ++i) {
        for (int width : {1000, 1280}) {
            QElapsedTimer t;
            t.start();
            view.resize(width, 1024);
            view.viewport()->repaint();
            mediaResizes.push_back(msSince(t));
            QElapsedTimer settle; // the view waits for the size to settle before it starts
            settle.start();
            while (settle.elapsed() < 400 || (busy && t.elapsed() < 60000))
                app.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            view.viewport()->repaint();
            mediaReady.push_back(msSince(t));
        }
    }
    std::printf("  resize 1280 <-> 1000 px (crosses an @media width), GUI thread: best %.1f ms, median %.1f ms\n",
                *std::min_element(mediaResizes.begin(), mediaResizes.end()), statsOf(mediaResizes).median);
    std::printf("    the page made anew for the new width shown after: best %.1f ms, median %.1f ms\n",
                *std::min_element(mediaReady.begin(), mediaReady.end()), statsOf(mediaReady).median);

    std::printf("  memory after resizing across @media: now %.0f MB, peak %.0f MB\n", memoryMb("VmRSS:"), memoryMb("VmHWM:"));
    // --- Find and anchors need the whole page ---
    {
        QElapsedTimer t;
        t.start();
        view.loadFromFile(name);
        const bool found = view.findNext(QStringLiteral("os.walk"), true);
        std::printf("  load, then find at once (waits for the whole page): %.1f ms (%s)\n", msSince(t),
                    found ? "found" : "NOT found");
        while (busy)
            app.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    {
        QElapsedTimer t;
        t.start();
        view.loadFromString(QStringLiteral("<p>Another page.</p>"));
        view.viewport()->repaint();
        std::printf("  leave the big page for a small one (GUI thread): %.1f ms\n", msSince(t));
        app.processEvents();
    }
    std::printf("  memory: now %.0f MB, peak %.0f MB\n", memoryMb("VmRSS:"), memoryMb("VmHWM:"));
    return 0;
}
