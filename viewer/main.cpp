// qlviewer: shows a compiled publication.
//   qlviewer [--screenshot FILE] [PUBLICATION.htz [QL]]
#include <QApplication>

#include "tform1.h"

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
    ql::viewer::TForm1 form(args, QApplication::applicationDirPath());
    form.setScreenshotOnLoad(screenshot);
    form.showMaximized();
    return QApplication::exec();
}
