// qlpub's setup command: builds a setup set (single, or split over disks) from compiled
// publications with the same builder the authoring tool's Make Setup Disk window uses.
#include <ostream>
#include <string>

#include <QDir>
#include <QFileInfo>

#include "authoring/setup/setup_builder.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace ql::cli {
namespace {

// Turns CR LF pairs and lone CRs into LF for the terminal. Pairs go first, or "\r\n" would become
// two newlines: "a\r\nb\rc" becomes "a\nb\nc".
std::string printable(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t.toStdString();
}

// Messages go to standard error; nothing cancels a command-line run.
class CliSetupReporter final : public ql::setup::SetupReporter {
public:
    // Keeps a reference to ctx, so the context must outlive the reporter.
    explicit CliSetupReporter(Context& ctx) : ctx_(ctx) {}
    void message(ql::MessageKind kind, const QString& text) override
    {
        // The closing "successfully completed" line is the exit status's business.
        if (kind == ql::MessageKind::Information && !text.contains(u'\r'))
            return;
        // Information text that gets through carries no prefix, only "qlpub setup: ".
        const char* word = kind == ql::MessageKind::Warning ? "warning: "
            : kind == ql::MessageKind::Error               ? "error: "
                                                           : "";
        ctx_.err << "qlpub setup: " << word << printable(text) << "\n";
    }
    // Progress text is not printed, and each step returns false.
    bool step(const QString&) override { return false; }

private:
    Context& ctx_;
};

int runSetup(const Args& args, Context& ctx)
{
    // At least one publication plus the output folder; the upper bound only sets no practical
    // limit.
    requirePositional(args, 2, 1000000);
    const bool viewerOnly = args.has("--viewer-only");
    const bool uncompressed = args.has("--uncompressed-viewer");
    const auto diskSize = args.value("--disk-size");
    // These two checks reject option mixes before any file is touched.
    if (diskSize && viewerOnly)
        throw UsageError("--disk-size needs the setup program: it cannot go with --viewer-only");
    if (diskSize && uncompressed)
        throw UsageError("--disk-size stores the viewer compressed: it cannot go with "
                         "--uncompressed-viewer");

    // The program folder from platform::programFolder is the default; --program-folder replaces
    // it.
    QString programs = QString::fromStdString(ql::platform::programFolder());
    if (const auto folder = args.value("--program-folder"))
        programs = QString::fromStdString(*folder);
    CliSetupReporter reporter(ctx);
    ql::setup::SetupBuilder builder(programs, reporter);
    builder.choices.includeSetupProgram = !viewerOnly;
    // --viewer-only also turns compression off, so it copies the viewer uncompressed even without
    // --uncompressed-viewer.
    builder.choices.compressViewer = !viewerOnly && !uncompressed;
    // Several disks is chosen by the option's presence; its text goes to the builder unparsed.
    builder.choices.severalDisks = diskSize.has_value();
    if (diskSize)
        builder.choices.diskSizeText = QString::fromStdString(*diskSize);

    // Every positional but the last is a publication. Each must be an existing file and is passed
    // as an absolute path in drive form.
    for (std::size_t i = 0; i + 1 < args.positional.size(); ++i) {
        const QString native = QString::fromStdString(args.positional[i]);
        if (!QFileInfo(native).isFile())
            throw CommandError(args.positional[i] + ": no such publication");
        builder.publications << QString::fromStdString(
            ql::platform::toDriveForm(QFileInfo(native).absoluteFilePath().toStdString(), true));
    }
    const QString out = QString::fromStdString(args.positional.back());
    // mkpath creates missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(out))
        throw CommandError(args.positional.back() + ": the folder cannot be created");

    // The builder sizes the set first; when readyToWrite says no, the run ends with status 1 and
    // nothing is written.
    builder.sizes();
    if (!builder.readyToWrite())
        return kExitFailure;
    // Builder warnings pass through the reporter, so they print as "qlpub setup: warning: ...".
    for (const QString& warning : builder.warnings())
        reporter.message(ql::MessageKind::Warning, warning);
    // Only a Completed outcome gives exit status 0.
    const ql::setup::WriteOutcome outcome = builder.write(QFileInfo(out).absoluteFilePath());
    return outcome == ql::setup::WriteOutcome::Completed ? kExitOk : kExitFailure;
}

} // namespace

std::vector<Command> setupCommands()
{
    return {
        {"setup", "build a setup set (single or several disks) from compiled publications",
         "Usage: qlpub setup BOOK.htz... OUT_DIR [--disk-size BYTES] [--uncompressed-viewer]\n"
         "                   [--viewer-only] [--program-folder DIR]\n"
         "Writes the viewer, the setup program and the publications into OUT_DIR (created when\n"
         "missing), as the authoring tool's Make Setup Disk window does. Readers run OUT_DIR's\n"
         "setup program (or that of OUT_DIR/Disk_01) to install the publications.\n"
         "  --disk-size BYTES      several disks of this size (the text is read like the window's\n"
         "                         disk-size box: \"1457664\" or \"1457664 bytes\"): the set goes into\n"
         "                         OUT_DIR/Disk_01, Disk_02, ... with Book.ini and the pieces when it\n"
         "                         does not fit one disk; without it, a single set\n"
         "  --uncompressed-viewer  copy qlviewer instead of storing it compressed in QLVIEWER.dat\n"
         "  --viewer-only          copy only the viewer (uncompressed), no setup program\n"
         "  --program-folder DIR   where qlviewer and setup are taken from (default: beside qlpub)\n"
         "Exit status 0 on success, 1 on failure (the message on standard error), 2 on wrong usage.\n",
         {{"--disk-size", true}, {"--uncompressed-viewer", false}, {"--viewer-only", false},
          {"--program-folder", true}},
         runSetup},
    };
}

} // namespace ql::cli
