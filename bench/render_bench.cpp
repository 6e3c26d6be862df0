// Rendering component figures: preparing a page (link rewriting), showing a large page, building a
// frame set, and going back through the whole-view history. Best of N runs, in milliseconds.
//   render_bench [runs]
#include "render/frameview.h"
#include "render/htmlsupport.h"
#include "render/htmlview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// Runs f the given number of times and returns the fastest run in milliseconds (nanoseconds
// divided by 1e6); with zero runs it returns 1e300.
double bestOf(int runs, const std::function<void()>& f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// Each paragraph holds one link, so bigPage(5000) yields the 5000 links the first printout names.
QString bigPage(int paragraphs)
{
    QString html = QStringLiteral("<html><head><title>Big</title></head><body>");
    for (int i = 0; i < paragraphs; ++i)
        html += QStringLiteral("<p>Paragraph %1 with <a href=\"page%1.htm\" target=\"main\">a link</a>, "
                               "<b>bold</b> and <i>italic</i> text to lay out.</p>\n")
                    .arg(i);
    return html + QStringLiteral("</body></html>");
}

} // namespace

int main(int argc, char** argv)
{
    // A platform the user chose is kept; otherwise the offscreen one lets the benchmark run
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, so "0" or "abc" both become one run; with no
    // argument there are 5.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    const QString page = bigPage(5000);
    const double prepMs = bestOf(runs, [&] { (void)ql::html::prepareDocument(page); });
    // QString stores UTF-16, two bytes per unit, so size()*2 is the byte count; MB/s divides those
    // bytes (in MiB) by the time in seconds.
    std::printf("prepare page (%.0f KB, 5000 links): %.2f ms (%.1f MB/s)\n", page.size() * 2 / 1024.0, prepMs,
                page.size() * 2 / 1048576.0 / (prepMs / 1000.0));

    // set.htm nests a rows frame set inside a cols one: three frames in all, one of them named
    // main.
    std::map<QString, QByteArray> docs = {
        {"big.htm", page.toUtf8()},
        {"small.htm", "<html><body><p>A small page with <a href=\"big.htm\">a link</a>.</p></body></html>"},
        {"set.htm", "<frameset cols=\"200,*\"><frame name=toc src=small.htm>"
                    "<frameset rows=\"60,*\"><frame name=top src=small.htm><frame name=main src=small.htm>"
                    "</frameset></frameset>"},
    };
    ql::FrameView view;
    view.setHistoryMaxCount(20);
    view.onStreamRequest = [&](const QString& n) -> std::optional<QByteArray> {
        auto it = docs.find(n);
        if (it == docs.end())
            return std::nullopt;
        return it->second;
    };
    view.resize(1024, 768);
    view.show();
    // Lets the first show and layout finish before any timing starts.
    app.processEvents();

    const double bigMs = bestOf(runs, [&] { view.loadFromFile(QStringLiteral("big.htm")); });
    std::printf("show big page in the whole view: %.2f ms\n", bigMs);
    const double smallMs = bestOf(runs, [&] { view.loadFromFile(QStringLiteral("small.htm")); });
    std::printf("show small page: %.2f ms\n", smallMs);
    const double setMs = bestOf(runs, [&] {
        view.loadFromFile(QStringLiteral("set.htm"));
        app.processEvents();
    });
    std::printf("build frame set (3 frames, nested): %.2f ms\n", setMs);
    // The frame set is the current page after the previous measurement, so a frame named main
    // exists to load into.
    const double frameMs = bestOf(runs, [&] { view.loadTargetFromFile(QStringLiteral("small.htm"), QStringLiteral("main")); });
    std::printf("load a page into a frame: %.2f ms\n", frameMs);
    // Every run leaves the frame set for small.htm, then goes back to it, so each run starts from
    // the frame set again.
    const double backMs = bestOf(runs, [&] {
        view.loadFromFile(QStringLiteral("small.htm"));
        view.goBack(); // rebuilds the frame set with its frames
        app.processEvents();
    });
    std::printf("leave a frame set and go back to it: %.2f ms\n", backMs);
    return 0;
}
