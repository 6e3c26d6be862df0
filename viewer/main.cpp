// qlviewer: shows a compiled publication.
//   qlviewer [--screenshot FILE [--size N | --size WxH] [--page PATH] [--page-only]] [PUBLICATION.htz [QL]]
//   qlviewer --print-pdf OUT.pdf PUBLICATION.htz [PAGE]
// With --screenshot the viewer saves a picture of its window once the first page has loaded and
// quits; messages then go to standard error instead of boxes, no dialog is shown and no sound
// plays. --size N makes it a thumbnail that fits N x N pixels, drawn without a display (the
// desktop's thumbnailer entry runs it so). --size WxH instead sets the page area's size in
// pixels; --page shows the page at PATH (relative to the home page's folder, "#anchor" allowed)
// instead of the home page; --page-only saves just the page area.
// --print-pdf prints the home page (or PAGE, relative to the home page's folder) to a PDF file
// without showing a window; exit status 0, or 1 with a message on standard error.
#include <QApplication>
#include <QIcon>
#include <QSize>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "viewer/media/animated_image.h"
#include "viewer/media/media_device.h"
#include "viewer/print_pdf.h"
#include "viewer/viewer_window.h"

namespace {

int printPdf(const QStringList& args)
{
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr, "usage: qlviewer --print-pdf OUT.pdf PUBLICATION.htz [PAGE]\n");
        return 1;
    }
    QString error;
    if (!ql::viewer::printPageToPdf(args.at(1), args.at(2), args.size() == 4 ? args.at(3) : QString(), error)) {
        std::fprintf(stderr, "qlviewer: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Printing to a PDF shows no window: it needs no display.
    const bool pdf = argc > 1 && std::strcmp(argv[1], "--print-pdf") == 0;
    if (pdf && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A thumbnail needs no display: draw off screen unless a platform was chosen.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--size") == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    ql::viewer::preferGStreamerBackend();

    QApplication app(argc, argv);
    if (pdf) return printPdf(QApplication::arguments().mid(1));
    QApplication::setApplicationName(QStringLiteral("qlviewer"));
    // The installed icon theme's picture, else the toolbar logo's last frame (a full circle).
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quillon-viewer"),
                                                 QIcon(ql::viewer::drawLogoStrip(17, 64).copy(16 * 64, 0, 64, 64))));
    QStringList args = QApplication::arguments().mid(1);
    auto takeOption = [&args](const QString& name) {
        const qsizetype i = args.indexOf(name);
        if (i < 0 || i + 1 >= args.size()) return QString();
        const QString value = args.at(i + 1);
        args.remove(i, 2);
        return value;
    };
    const QString screenshot = takeOption(QStringLiteral("--screenshot"));
    const QString size = takeOption(QStringLiteral("--size"));
    const QString page = takeOption(QStringLiteral("--page"));
    const bool pageOnly = args.removeAll(QStringLiteral("--page-only")) > 0;
    const QStringList sides = size.split(QLatin1Char('x'));
    const QSize pageSize = sides.size() == 2 ? QSize(sides[0].toInt(), sides[1].toInt()) : QSize();
    const int fitSize = sides.size() == 1 ? size.toInt() : 0;

    ql::viewer::ViewerWindow form(args, QApplication::applicationDirPath());
    if (!screenshot.isEmpty()) {
        form.setScreenshotOnLoad(screenshot, fitSize);
        form.setScreenshotPage(page);
        form.setScreenshotPageOnly(pageOnly);
        if (pageSize.width() > 0 && pageSize.height() > 0)
            form.setScreenshotSize(pageSize);
        form.media().setEnabled(false);
        form.showMessage = [](int, const QString& text) { std::fprintf(stderr, "qlviewer: %s\n", qPrintable(text)); };
        form.chooseFile = [](const QString&) { return QString(); };
        form.terminate = [] { QCoreApplication::exit(1); };
        QTimer::singleShot(30000, &app, [] {
            std::fprintf(stderr, "qlviewer: no page loaded within 30 seconds\n");
            QCoreApplication::exit(1);
        });
    }
    if (fitSize > 0 || pageSize.isValid()) {
        form.resize(1024, 768);
        form.show();
        return QApplication::exec();
    }
    // Without a window manager a maximise request does nothing, so take the screen's size first.
    if (QScreen* screen = QGuiApplication::primaryScreen()) form.setGeometry(screen->availableGeometry());
    form.showMaximized();
    return QApplication::exec();
}
