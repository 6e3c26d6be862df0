// setup: installs the setup set it stands in (a single set, or disk 1 of a multi-disk set) for
// the current user.
//   setup [--target DIR] [--yes] [--from SET_FOLDER]
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <iostream>
#include <string>

#include "installer/installer.h"

namespace {

// Printed for --help, and after the error message for any unexpected argument.
constexpr const char* kUsage =
    "usage: setup [--target DIR] [--yes] [--from SET_FOLDER]\n"
    "Installs the publications of this setup set and the viewer for the current user.\n"
    "  --target DIR   install under DIR instead of the data folder ($XDG_DATA_HOME or\n"
    "                 ~/.local/share): DIR/quillon-html/NAME and DIR/applications\n"
    "  --yes          ask nothing: replace an earlier installation, never ask for a disk\n"
    "  --from DIR     the set's folder (default: the folder of this program)\n";

// Console on standard input and output; end of input counts as "no" for confirm and as "stop" for
// askFolder.
class Terminal : public ql::installer::Console {
public:
    void say(const QString& text) override { std::printf("%s\n", qPrintable(text)); }
    bool confirm(const QString& question) override
    {
        std::printf("%s [y/N] ", qPrintable(question));
        // The prompt has no newline, so it is flushed before waiting for input.
        std::fflush(stdout);
        std::string line;
        if (!std::getline(std::cin, line))
            return false;
        // Only "y", "Y" and "yes" accept; anything else, including an empty line, declines.
        return line == "y" || line == "Y" || line == "yes";
    }
    QString askFolder(const QString& prompt) override
    {
        std::printf("%s ", qPrintable(prompt));
        std::fflush(stdout);
        std::string line;
        if (!std::getline(std::cin, line))
            return QString();
        return QString::fromStdString(line).trimmed();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ql::installer::InstallRequest request;
    // By default the set is the program's own folder, so a setup run from disk 1 installs that
    // disk's set.
    request.setFolder = QCoreApplication::applicationDirPath();
    request.dataHome = ql::installer::defaultDataHome();
    const QStringList args = QCoreApplication::arguments().mid(1);
    // --target and --from take the next argument; given last with nothing after them, they fall to
    // the unexpected-argument branch.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--yes")) {
            request.assumeYes = true;
        } else if ((arg == QLatin1String("--target") || arg == QLatin1String("--from"))
                   && i + 1 < args.size()) {
            // A relative folder is resolved against the current directory here, before install
            // runs.
            const QString folder = QDir(args.at(++i)).absolutePath();
            (arg == QLatin1String("--target") ? request.dataHome : request.setFolder) = folder;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "setup: unexpected argument \"%s\"\n%s", qPrintable(arg), kUsage);
            // Exit status is 0 for success or help, 1 for a declined or failed install, 2 for bad
            // arguments.
            return 2;
        }
    }
    Terminal terminal;
    const ql::installer::InstallResult result = ql::installer::install(request, terminal);
    if (result.declined) {
        std::printf("Nothing was installed.\n");
        return 1;
    }
    if (!result.ok) {
        std::fprintf(stderr, "setup: %s\nNothing was installed.\n", qPrintable(result.error));
        return 1;
    }
    std::printf("Installed into %s\n", qPrintable(result.installFolder));
    for (const QString& entry : result.desktopEntries)
        std::printf("  menu entry %s\n", qPrintable(entry));
    // Missing libraries are only a warning; the exit status stays 0.
    if (!result.missingLibraries.isEmpty()) {
        std::fprintf(stderr,
                     "setup: the viewer cannot start until these system libraries are installed:\n");
        for (const QString& library : result.missingLibraries)
            std::fprintf(stderr, "  %s\n", qPrintable(library));
    }
    return 0;
}
