/*
 * Loads a publication into its own MemberIndex and checks that the requested page exists. It then
 * renders the page in an off-screen FrameView fed from the archive and prints the main view, or
 * the largest frame, to PDF. Page and image requests are answered by expanding members into
 * memory. The processing callbacks keep a busy count and a quiet timer, and these decide when
 * loading has settled.
 */
#include "viewer/print_pdf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QThread>

#include "render/colors.h"
#include "render/frameview.h"
#include "render/htmlsupport.h"
#include "viewer/fonts.h"
#include "viewer/member_index.h"
#include "viewer/names.h"
#include "viewer/publication_loader.h"

namespace ql::viewer {

namespace {

QByteArray bytesOf(const MemoryStream& m)
{
    return QByteArray(reinterpret_cast<const char*>(m.bytes().data()), static_cast<qsizetype>(m.bytes().size()));
}

} // namespace

bool printPageToPdf(const QString& outFile, const QString& publication, const QString& page, QString& error)
{
    if (!QFileInfo(publication).isFile()) {
        error = QStringLiteral("%1: no such publication").arg(publication);
        return false;
    }
    MemberIndex index;
    FontInstaller fonts;
    LoadedPublication pub;
    try {
        pub = loadPublication(index, QFileInfo(publication).absoluteFilePath().toStdString(), fonts);
    } catch (const std::exception& e) {
        error = QStringLiteral("%1: %2").arg(publication, QString::fromStdString(e.what()));
        return false;
    }
    const QString home = fileNamePart(pub.options.home);
    const QString name = page.isEmpty() ? home : html::resolveName(home, page);
    // The anchor is dropped only for the existence check: "p.htm#top" checks "p.htm", while the
    // name with its anchor is still loaded.
    const QString withoutAnchor = name.left(name.indexOf(u'#') < 0 ? name.size() : name.indexOf(u'#'));
    if (withoutAnchor.isEmpty() || index.memberForName(withoutAnchor).empty()) {
        error = QStringLiteral("%1: the publication has no page %2").arg(publication, page.isEmpty() ? home : page);
        return false;
    }

    FrameView view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1024, 768);
    const QPalette palette = QApplication::palette();
    view.setDefFontColor(colorFromStored(pub.options.fontColor, palette));
    view.setDefHotSpotColor(colorFromStored(pub.options.linkColor, palette));
    view.setDefBackground(colorFromStored(pub.options.backColor, palette));
    view.setDefFontSize(static_cast<int>(pub.options.fontSize));
    if (!pub.options.fontName.isEmpty()) view.setDefFontName(pub.options.fontName);
    // Expansion errors are not caught in this callback, while the image callback turns any failure
    // into a missing image.
    view.onStreamRequest = [&index](const QString& n) -> std::optional<QByteArray> {
        const std::string member = index.memberForName(n);
        if (member.empty()) return std::nullopt;
        MemoryStream doc;
        index.expand(member, doc);
        return bytesOf(doc);
    };
    view.onImageRequest = [&index](const QString& n) -> std::optional<QByteArray> {
        try {
            const std::string member = index.memberForName(n);
            if (member.empty()) return std::nullopt;
            MemoryStream image;
            index.expand(member, image);
            return bytesOf(image);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    int busy = 0;
    QElapsedTimer quiet;
    view.onProcessing = [&busy, &quiet](bool on) {
        busy += on ? 1 : -1;
        // The count is clamped at zero, so an unmatched off cannot cancel a later on.
        if (busy < 0) busy = 0;
        // Every start and every end restarts the quiet timer, so the wait lasts until 300 ms after
        // the last change.
        quiet.restart();
    };
    view.show();
    quiet.start();
    view.loadFromFile(name);
    // Wait until every frame has loaded and nothing has moved for a moment (at most 30 seconds).
    QElapsedTimer total;
    total.start();
    // If loading settles at 1.2 s, the loop ends at about 1.5 s; a page still busy at 30 s is
    // printed as it stands.
    while (total.elapsed() < 30000 && (busy > 0 || quiet.elapsed() < 300)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }

    // Without a main view, the frame with the largest width times height is printed; on a tie the
    // first frame listed wins, since the test is strictly greater.
    HtmlView* target = view.mainView();
    if (!target) {
        int best = -1;
        for (const QString& frame : view.frameNames()) {
            HtmlView* v = view.frameView(frame);
            if (!v) continue;
            const int area = v->width() * v->height();
            if (area > best) {
                best = area;
                target = v;
            }
        }
    }
    if (!target) {
        error = QStringLiteral("%1: nothing to print on page %2").arg(publication, name);
        return false;
    }
    // The old file is removed first, so the size check below sees only this run's output.
    QFile::remove(outFile);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(outFile);
    printer.setDocName(target->documentTitle());
    // Asks for pages 1 through 9999 of the target view.
    target->print(&printer, 1, 9999);
    if (QFileInfo(outFile).size() <= 0) {
        error = QStringLiteral("%1: the PDF could not be written").arg(outFile);
        return false;
    }
    return true;
}

} // namespace ql::viewer
