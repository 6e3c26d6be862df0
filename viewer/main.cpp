// qlviewer: shows a compiled publication.
//   qlviewer [--screenshot FILE] [PUBLICATION.htz [QL]]
// With --screenshot the viewer saves a picture of its window once the first page has loaded and
// quits; messages then go to standard error instead of boxes, and no dialog is shown.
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
    ql::viewer::ViewerWindow form(args, QApplication::applicationDirPath());
    if (!screenshot.isEmpty()) {
        form.setScreenshotOnLoad(screenshot);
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
