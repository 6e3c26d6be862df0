/*
 * Picks the publication the viewer opens at start-up. It takes the command-line arguments when
 * there are any, else the one ".htz" file beside the executable, and checks whether the chosen
 * name can be opened without the dialog.
 */
#include "viewer/discovery.h"

#include <QDir>
#include <QFileInfo>

#include "viewer/names.h"

namespace ql::viewer {

QString singlePublicationIn(const QString& folder)
{
    QDir dir(folder);
    const QFileInfoList found = dir.entryInfoList({QStringLiteral("*.htz")},
                                                  QDir::Files | QDir::Hidden | QDir::System,
                                                  QDir::Name | QDir::IgnoreCase);
    QStringList names;
    for (const QFileInfo& fi : found) {
        // The suffix is compared again, ignoring case, so only names whose last extension is htz
        // count, including hidden and system files.
        if (fi.suffix().compare(QLatin1String("htz"), Qt::CaseInsensitive) == 0) names << fi.absoluteFilePath();
    }
    return names.size() == 1 ? names.first() : QString();
}

StartupChoice decideStartup(const QStringList& args, const QString& exeFolder)
{
    StartupChoice c;
    c.initialFolder = exeFolder;
    if (args.isEmpty()) {
        c.fileName = singlePublicationIn(exeFolder);
        return c;
    }
    // Only exactly two arguments move the dialog's folder. For example {"/pubs/a.htz", "QL"}
    // starts it in "/pubs"; one argument, or three, keeps the executable's folder.
    if (args.size() == 2) c.initialFolder = QFileInfo(args.first()).absolutePath();
    c.fileName = args.first();
    return c;
}

bool canOpenDirectly(const QString& fileName)
{
    // An empty file-name part sends the choice to the dialog even when the path exists.
    if (fileNamePart(fileName).isEmpty()) return false;
    const QFileInfo fi(fileName);
    return fi.exists() && fi.isFile();
}

} // namespace ql::viewer
