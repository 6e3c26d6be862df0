// Prints the MIME type the desktop's shared-mime-info database gives each file named on the
// command line (by name and content), one per line. The desktop test runs it with XDG_DATA_DIRS
// pointing at an installed tree.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QMimeDatabase db;
    for (const QString& file : QCoreApplication::arguments().mid(1))
        std::printf("%s\n", qPrintable(db.mimeTypeForFile(file).name()));
    return 0;
}
