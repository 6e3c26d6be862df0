// qlviewer: shows a compiled publication.
//   qlviewer [--screenshot FILE [--page PATH] [--size WxH] [--page-only]] [PUBLICATION.htz [QL]]
// With --screenshot the viewer saves a picture of its window once the first page has loaded and
// quits; messages then go to standard error instead of boxes, and no dialog is shown. --page shows
// the page at PATH (relative to the home page's folder, "#anchor" allowed) instead of the home
// page, --size sets the page area's size in pixels, --page-only saves just the page area.
#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include "viewer/viewer_window.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qlviewer"));
    QStringList args = QApplication::arguments().mid(1);
    QString screenshot;
    const qsizetype s = args.indexOf(QStringLiteral("--screenshot"));
    if (s >= 0 && s + 1 < args.size()) {
        screenshot = args.at(s + 1);
        args.remove(s, 2);
    }
    QString page, size;
    bool pageOnly = false;
    auto takeOption = [&args](const QString& name, QString& value) {
        const qsizetype at = args.indexOf(name);
        if (at >= 0 && at + 1 < args.size()) {
            value = args.at(at + 1);
            args.remove(at, 2);
        }
    };
    takeOption(QStringLiteral("--page"), page);
    takeOption(QStringLiteral("--size"), size);
    if (args.removeAll(QStringLiteral("--page-only")) > 0)
        pageOnly = true;
    ql::viewer::ViewerWindow form(args, QApplication::applicationDirPath());
    if (!screenshot.isEmpty()) {
        form.setScreenshotOnLoad(screenshot);
        form.setScreenshotPage(page);
        form.setScreenshotPageOnly(pageOnly);
        const QStringList sides = size.split(QLatin1Char('x'));
        if (sides.size() == 2 && sides[0].toInt() > 0 && sides[1].toInt() > 0)
            form.setScreenshotSize(QSize(sides[0].toInt(), sides[1].toInt()));
        form.showMessage = [](int, const QString& text) { std::fprintf(stderr, "qlviewer: %s\n", qPrintable(text)); };
        form.chooseFile = [](const QString&) { return QString(); };
        form.terminate = [] { QCoreApplication::exit(1); };
        QTimer::singleShot(30000, &app, [] {
            std::fprintf(stderr, "qlviewer: no page loaded within 30 seconds\n");
            QCoreApplication::exit(1);
        });
    }
    // Without a window manager a maximise request does nothing, so take the screen's size first.
    if (QScreen* screen = QGuiApplication::primaryScreen()) form.setGeometry(screen->availableGeometry());
    form.showMaximized();
    return QApplication::exec();
}
