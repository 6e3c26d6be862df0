// qlpub's project commands: new (start a project from a home page), compile (a project into a
// publication archive) and config (the option lines of a compiled publication).
//
// Messages and questions of the publication core go through a prompter that prints them on
// standard error and answers questions from the command's flags, or from the terminal when one
// is attached.
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <istream>
#include <ostream>
#include <string>

#include <unistd.h>

#include <QFile>
#include <QStandardPaths>

#include <functional>
#include <iostream>
#include <optional>

#include "archive/archive.h"
#include "archive/stream.h"
#include "authoring/project/compiler.h"
#include "authoring/project/file_tree.h"
#include "platform/qt_paths.h"
#include "publication/lock_key.h"
#include "publication/options.h"
#include "publication/scrambling.h"
#include "publication/text.h"
#include "authoring/project/project.h"
#include "authoring/project/prompter.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "strings/authoring_texts.h"

namespace ql::cli {
namespace {

// QString::toStdString yields UTF-8.
std::string str(const QString& s) { return s.toStdString(); }

// Message texts use CR (and CR LF) between their lines; a terminal wants LF.
std::string printable(const QString& text) {
    // CR LF must be replaced before lone CR, or each CR LF would become two line breaks.
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t.toStdString();
}

// Only the process's own streams can count as a terminal. A test that passes string streams is
// never interactive, whatever file descriptors 0 and 2 are.
bool stdinIsTerminal(const Context& ctx) { return &ctx.in == &std::cin && ::isatty(0) == 1; }
bool stderrIsTerminal(const Context& ctx) { return &ctx.err == &std::cerr && ::isatty(2) == 1; }

// Reads a yes/no answer from the context's input; end of input counts as no.
bool readYes(Context& ctx) {
    // An empty line means no, and any other unrecognised word prompts again. End of input or a
    // read error also gives no, so a closed stdin never hangs.
    std::string line;
    while (std::getline(ctx.in, line)) {
        if (line == "y" || line == "Y" || line == "yes" || line == "Yes") return true;
        if (line == "n" || line == "N" || line == "no" || line == "No" || line.empty()) return false;
        ctx.err << "Please answer y or n: " << std::flush;
    }
    return false;
}

// How the prompter answers the core's question about a missing file of the tree: ask the user,
// answer yes to skip the file, or answer no to stop.
enum class OnMissing { Ask, Skip, Stop };

// Prints messages on standard error and answers the core's questions.
class CliPrompter final : public ProjectPrompter {
public:
    CliPrompter(Context& ctx, std::string command) : ctx_(ctx), command_(std::move(command)) {}
    // These defaults answer no without reading input. runCompile sets both fields from its flags
    // and the terminal, while runNew keeps them.
    OnMissing onMissing = OnMissing::Stop;
    bool interactive = false;
    // Called before any output, so a progress bar can clear its line.
    std::function<void()> beforeOutput;

    // The id is ignored; the kind only picks the "error: " or "warning: " prefix.
    void message(MessageKind kind, int, const QString& text) override {
        if (beforeOutput) beforeOutput();
        ctx_.err << "qlpub " << command_ << ": " << kindWord(kind) << printable(text) << "\n";
    }
    // Each case either prints the question with a fixed answer and returns it, or leaves the
    // switch to prompt with [y/n] and read the reply. A missing file reaches the prompt only under
    // Ask with a terminal; Ask without one answers no, like Stop. Any other question is read from
    // the terminal when interactive and answered no otherwise.
    bool ask(MessageKind kind, int id, const QString& text) override {
        if (beforeOutput) beforeOutput();
        switch (id) {
        case 16: // offer to open the viewer: the command line only reports success
            ctx_.err << "qlpub " << command_ << ": Successful compilation.\n";
            return false;
        case 194: // a duplicate file name: report each one and go on
            ctx_.err << "qlpub " << command_ << ": warning: " << printable(text) << " yes\n";
            return true;
        case 1: // a file of the tree is missing
            if (onMissing == OnMissing::Ask && interactive) break;
            ctx_.err << "qlpub " << command_ << ": " << printable(text) << " "
                     << (onMissing == OnMissing::Skip ? "yes (skipped)" : "no") << "\n";
            return onMissing == OnMissing::Skip;
        default:
            if (!interactive) {
                ctx_.err << "qlpub " << command_ << ": " << kindWord(kind) << printable(text) << " no\n";
                return false;
            }
        }
        // The flush makes the prompt visible before readYes blocks on input.
        ctx_.err << "qlpub " << command_ << ": " << printable(text) << " [y/n] " << std::flush;
        return readYes(ctx_);
    }

private:
    static const char* kindWord(MessageKind kind) {
        switch (kind) {
        case MessageKind::Error: return "error: ";
        case MessageKind::Warning: return "warning: ";
        default: return "";
        }
    }
    // Held by reference, so the prompter must not outlive the Context it was built with.
    Context& ctx_;
    std::string command_;
};

// Ctrl-C during a compile asks for cancellation, exactly like the Cancel button.
std::atomic<bool> gInterrupted{false};
// Only sets the flag. CliObserver::cancelRequested reads it, so the core sees the interrupt the
// next time it polls for cancellation.
extern "C" void onInterrupt(int) { gInterrupted.store(true); }

class InterruptScope {
public:
    // Clears any interrupt left from before, then installs onInterrupt for SIGINT and SIGTERM and
    // keeps the previous actions for the destructor. sa_flags stays zero, so the handler remains
    // installed for repeated signals while the scope lives.
    InterruptScope() {
        gInterrupted.store(false);
        struct sigaction sa {};
        sa.sa_handler = onInterrupt;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGINT, &sa, &old_);
        // TERM (a shutdown, a supervisor) cancels the same way, so no temporary file stays behind.
        ::sigaction(SIGTERM, &sa, &oldTerm_);
    }
    // Restores both previous actions, so signals after the compile behave as they did before it.
    ~InterruptScope() {
        ::sigaction(SIGINT, &old_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
    }

private:
    struct sigaction old_ {};
    struct sigaction oldTerm_ {};
};

// A progress bar on standard error: files done of total and the input rate.
class CliObserver final : public CompileObserver {
public:
    CliObserver(Context& ctx, bool bar) : ctx_(ctx), bar_(bar) {}
    // Records the start time from which fileDone computes the rate.
    void started(int) override { start_ = std::chrono::steady_clock::now(); }
    // Each call redraws the whole bar from column 0. With number 7 of total 20 it shows 7*30/20 =
    // 10 '#' and 20 '.'. A total of 0 draws a full bar, and std::min caps a number beyond the
    // total at 30. The rate is inputBytes divided by the seconds since started, or 0 when no time
    // has passed.
    void fileDone(int number, int total, std::int64_t inputBytes) override {
        if (!bar_) return;
        const double secs =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double mbps = secs > 0 ? inputBytes / 1e6 / secs : 0.0;
        constexpr int kWidth = 30;
        const int filled = total > 0 ? std::min(kWidth, number * kWidth / total) : kWidth;
        char line[160];
        std::snprintf(line, sizeof line, "\r[%s%s] %d/%d files  %.1f MB/s ",
                      std::string(static_cast<std::size_t>(filled), '#').c_str(),
                      std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(), number,
                      total, mbps);
        ctx_.err << line << std::flush;
        // Tells clear that the line holds a bar that needs wiping.
        shown_ = true;
    }
    bool cancelRequested() override { return gInterrupted.load(); }
    void ended() override { clear(); }
    // Overwrites the bar with 70 spaces and returns to column 0. It does nothing when no bar is
    // shown, so calling it more than once is harmless.
    void clear() {
        if (!shown_) return;
        ctx_.err << "\r" << std::string(70, ' ') << "\r" << std::flush;
        shown_ = false;
    }

private:
    Context& ctx_;
    bool bar_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
};

// The file filter of the authoring tool's settings file, or the default one.
QString settingsFileFilter() {
    // GenericConfigLocation is the per-user configuration folder, such as ~/.config on Linux.
    const QString ini = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        QStringLiteral("/qlauthor/ql20.ini");
    // Only a regular file of at most 1 MB: a FIFO would block, a device never end.
    std::string text;
    // When readSmallFile fails or the FILTER32 value is empty, kDefaultFileFilter is used instead.
    if (platform::readSmallFile(QFile::encodeName(ini).toStdString(), 1024 * 1024, text)) {
        const QByteArray f = optionValue(splitTextLines(QByteArray::fromStdString(text)), "FILTER32");
        if (!f.isEmpty()) return QString::fromUtf8(f);
    }
    return QString::fromLatin1(kDefaultFileFilter);
}

// A path from the command line (native or drive form) in lower-case drive form. Only a drive
// letter or a backslash marks drive form here; a bare "out.htz" is a native path relative to the
// current folder.
QString commandLinePath(const std::string& arg) {
    return platform::lowerDriveFormPath(QString::fromStdString(arg), platform::BareName::Native);
}

// --- new --------------------------------------------------------------------------------------

int runNew(const Args& args, Context& ctx) {
    // Exactly two positional words: the home page and the project file to write.
    requirePositional(args, 2, 2);
    const std::string& homeArg = args.positional[0];
    const std::string& pubArg = args.positional[1];

    PublicationOptions overrides;
    // -1 marks that no --language was given, so the project keeps its own value. EN, SP and DU map
    // to 0, 1 and 2.
    int language = -1;
    // value() returns the last occurrence, so "--search full --search keyword" means keyword.
    if (auto v = args.value("--language")) {
        if (*v == "EN") language = 0;
        else if (*v == "SP") language = 1;
        else if (*v == "DU") language = 2;
        else throw UsageError("--language must be EN, SP or DU");
    }
    std::optional<SearchMode> search;
    if (auto v = args.value("--search")) {
        if (*v == "full") search = SearchMode::Full;
        else if (*v == "both") search = SearchMode::Both;
        else if (*v == "keyword") search = SearchMode::Keyword;
        else throw UsageError("--search must be full, both or keyword");
    }
    std::optional<SearchMethod> method;
    // This command's --method takes K or T and is parsed here. Args::method, which expects 0, 1 or
    // 2, is not used.
    if (auto v = args.value("--method")) {
        if (*v == "K") method = SearchMethod::Keywords;
        else if (*v == "T") method = SearchMethod::FullText;
        else throw UsageError("--method must be K or T");
    }
    QStringList exclusions;
    // Every --exclude counts, not just the last. Each path is ASCII-lower-cased with '/' turned
    // into '\', so "Docs/Intro.HTM" becomes "docs\intro.htm". An empty path, one starting with a
    // separator, or one holding ':' is refused, and duplicates after this normalisation are kept
    // once.
    if (args.has("--exclude")) {
        for (const std::string& e : args.options.at("--exclude")) {
            QString rel = asciiLower(QString::fromStdString(e));
            rel.replace(u'/', u'\\');
            if (rel.isEmpty() || rel.startsWith(u'\\') || rel.contains(u':'))
                throw UsageError("--exclude takes a path relative to the publication folder: " + e);
            if (!exclusions.contains(rel)) exclusions.append(rel);
        }
    }

    // The home page and the target are checked before the home page's folder is scanned.
    const QString home = commandLinePath(homeArg);
    const QString homeNative = platform::nativePath(home);
    // An empty native path means the drive-form path names nothing on this machine, and it gets
    // the same message as a missing file.
    if (homeNative.isEmpty() || !platform::fileExists(str(homeNative)))
        throw CommandError(homeArg + ": no such file");
    if (!isHtmlFile(home)) throw CommandError(str(authoringText(178)));
    const QString pubNative = platform::nativePath(commandLinePath(pubArg));
    // An existing project file is refused unless --force is given. The replacement itself happens
    // in save.
    if (platform::fileExists(str(pubNative)) && !args.has("--force"))
        throw CommandError(pubArg + ": " + str(authoringText(23)) + " Use --force to replace it.");

    // With the prompter's defaults, every question asked during the scan is answered without
    // reading input.
    CliPrompter prompter(ctx, "new");
    Project project;
    const auto filter = args.value("--filter");
    // --filter replaces the settings file's filter entirely; the two are not merged.
    project.startFromHomePage(home, filter ? QString::fromStdString(*filter) : settingsFileFilter(), &prompter);
    // The overrides are applied after startFromHomePage so that they win over any values the scan
    // set.
    if (auto v = args.value("--title")) project.options.title = QString::fromStdString(*v);
    if (language >= 0) project.options.language = language;
    if (search) project.options.search = *search;
    if (method) project.options.searchMethod = *method;
    project.options.findExclusions = exclusions;

    QString error;
    if (!project.save(pubNative, &error)) throw CommandError(str(error));
    // Entry 1 is reported as the home page, and its path is built under the publication folder.
    ctx.out << pubNative.toStdString() << ": " << project.tree.entryCount() << " entries, "
            << project.tree.leafCount() << " files, home page "
            << str(project.tree.entryPath(1, project.options.publicationDir)) << "\n";
    return kExitOk;
}

// --- compile ----------------------------------------------------------------------------------

int runCompile(const Args& args, Context& ctx) {
    requirePositional(args, 2, 2);
    CompileSettings settings;
    // std::stoi throws for text that is not a number or does not fit an int. throw 0 sends the
    // remaining cases, such as trailing characters in "4x" or a value outside 1..256, to the same
    // handler, so every bad form gives one message.
    if (auto v = args.value("--jobs")) {
        try {
            std::size_t used = 0;
            settings.jobs = std::stoi(*v, &used);
            if (used != v->size() || settings.jobs < 1 || settings.jobs > 256) throw 0;
        } catch (...) {
            throw UsageError("--jobs takes a number from 1 to 256");
        }
    }
    // Read before the project is opened, so a bad --key is a usage error raised before any work.
    settings.key = args.key();
    const bool interactive = stdinIsTerminal(ctx);
    // Without a terminal the default is Stop, so an unattended run never waits for an answer.
    OnMissing onMissing = interactive ? OnMissing::Ask : OnMissing::Stop;
    if (auto v = args.value("--on-missing")) {
        if (*v == "ask") onMissing = OnMissing::Ask;
        else if (*v == "skip") onMissing = OnMissing::Skip;
        else if (*v == "stop") onMissing = OnMissing::Stop;
        else throw UsageError("--on-missing must be ask, skip or stop");
    }

    CliPrompter prompter(ctx, "compile");
    prompter.onMissing = onMissing;
    prompter.interactive = interactive;

    Project project;
    QString error;
    // The prompter is configured first, so questions raised while opening follow the same flags.
    if (!project.open(commandLinePath(args.positional[0]), &prompter, &error))
        throw CommandError(str(error));
    // A tree without files is refused before the target is examined.
    if (project.tree.leafCount() == 0) throw CommandError(str(authoringText(149)));

    // The target: extension ".htz", lower case, blanks of the file name turned into "_"; its
    // folder is found on disk ignoring letter case.
    const QString target = compileTargetName(commandLinePath(args.positional[1]));
    const std::string targetNative = str(platform::nativePath(target));
    if (targetNative.empty()) throw CommandError(str(target) + ": names no file on this machine");
    // The question joins its parts with CR LF like the core's texts, and printable turns them into
    // line breaks.
    if (platform::fileExists(targetNative)) {
        const QString question = QString::fromStdString(targetNative) + QStringLiteral("\r\n") +
                                 authoringText(23) + QStringLiteral("\r\n") + authoringText(24);
        bool replace = args.has("--force");
        if (!replace) {
            // Without a terminal and without --force, an existing target is an error rather than
            // an overwrite.
            if (!interactive)
                throw CommandError(printable(question) + " (use --force to replace it)");
            ctx.err << printable(question) << " [y/n] " << std::flush;
            replace = readYes(ctx);
        }
        // Replaced only once the new publication is complete (the compile writes beside it).
        if (!replace) return kExitFailure;
    }

    // The bar is drawn only when the error stream is the process's own stderr and a terminal;
    // otherwise fileDone returns at once.
    CliObserver observer(ctx, stderrIsTerminal(ctx));
    // Clears the bar before each message or question, so the text starts on a clean line. The
    // lambda refers to observer, which is destroyed before prompter when this function returns, so
    // prompter must not call it afterwards.
    prompter.beforeOutput = [&observer] { observer.clear(); };
    // The handlers stay replaced until this function returns, which covers the compile call.
    // Ctrl-C or SIGTERM then makes cancelRequested return true.
    InterruptScope interrupt;
    const auto t0 = std::chrono::steady_clock::now();
    const CompileResult r = compile(project, QString::fromStdString(targetNative), settings, prompter, &observer);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Also runs for outcomes other than Finished; it does nothing if ended already wiped the bar.
    observer.clear();
    // Every outcome other than Finished exits with status 1, but only a Failed outcome with error
    // text prints a message here.
    if (r.outcome != CompileOutcome::Finished) {
        if (r.outcome == CompileOutcome::Failed && !r.error.isEmpty())
            ctx.err << "qlpub compile: " << printable(r.error) << "\n";
        return kExitFailure;
    }
    char rate[64];
    // For 50,000,000 input bytes in 2 s this gives "2.00 s, 25.0 MB/s". A zero duration shows 0.0
    // instead of dividing by zero.
    std::snprintf(rate, sizeof rate, "%.2f s, %.1f MB/s", secs, secs > 0 ? r.inputBytes / 1e6 / secs : 0.0);
    ctx.out << targetNative << ": " << r.filesAdded << " files";
    // The skipped count is printed only when it is not zero.
    if (r.filesSkipped) ctx.out << " (" << r.filesSkipped << " missing, skipped)";
    ctx.out << ", " << r.inputBytes << " bytes in " << rate
            << (r.keywordIndex ? ", keyword index" : "") << "\n";
    return kExitOk;
}

// --- config -----------------------------------------------------------------------------------

int runConfig(const Args& args, Context& ctx) {
    // One argument: the archive to read.
    requirePositional(args, 1, 1);
    const auto native = platform::resolve(args.positional[0]);
    if (!native || !platform::fileExists(*native))
        throw CommandError(args.positional[0] + ": no such file");
    Archive archive;
    // Set before readContents, so the member list is read with the key from --key or its default.
    archive.key = args.key();
    MemberList list;
    archive.readContents(*native, list);
    bool found = false;
    // Names are compared ignoring letter case, so a stored CONFIG.TTT also counts. The check
    // reports a missing member as a CommandError before anything is expanded.
    for (const auto& m : list) found = found || platform::equalsIgnoreCase(m.first, "config.ttt");
    if (!found) throw CommandError(args.positional[0] + ": holds no config.ttt member");
    MemoryStream stream;
    archive.expandToStream(*native, stream, "config.ttt");
    const auto& b = stream.bytes();
    // Copies the expanded bytes into a QByteArray, the type unscrambleConfig and splitConfigLines
    // take.
    QByteArray text(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
    unscrambleConfig(text);
    for (const QByteArray& line : splitConfigLines(text)) {
        // Writing with an explicit size keeps every byte of the line, embedded NULs included. Each
        // line is followed by LF.
        ctx.out.write(line.constData(), line.size());
        ctx.out << "\n";
    }
    return kExitOk;
}

} // namespace

// Each row's option list must name every option its run function reads, since parseArguments
// rejects any unlisted name. --help and --key come from the common list and are not repeated here.
std::vector<Command> projectCommands() {
    return {
        {"new", "start a project file from a home page",
         "Usage: qlpub new HOMEPAGE PROJECT.pub [--title T] [--language EN|SP|DU]\n"
         "                 [--search full|both|keyword] [--method K|T] [--exclude RELPATH]...\n"
         "                 [--filter PATTERNS]\n"
         "Scans the home page's folder and its subfolders with the file filter of the authoring\n"
         "tool's settings file (or the default one, or --filter), makes HOMEPAGE the first entry,\n"
         "applies the options given and saves the project. Warnings such as duplicate file names\n"
         "are printed and the command goes on.\n"
         "  --title T         the publication title\n"
         "  --language L      the viewer's language: EN, SP or DU (default EN)\n"
         "  --search S        full (default), both (keywords and full text) or keyword\n"
         "  --method M        the search window's first page: K keywords, T full text (default)\n"
         "  --exclude REL     a page left out of searching, relative to the publication folder\n"
         "                    (\\ or / separators); may be repeated\n"
         "  --filter P        the file patterns to take, such as \"*.htm;*.png;*.avi\" (a file is\n"
         "                    taken when its extension occurs in P)\n"
         "  --force           replace an existing PROJECT.pub\n",
         {{"--title", true}, {"--language", true}, {"--search", true}, {"--method", true},
          {"--exclude", true}, {"--filter", true}, {"--force", false}},
         runNew},
        {"compile", "compile a project file into a publication archive",
         "Usage: qlpub compile PROJECT.pub OUT.htz [--jobs N] [--on-missing ask|skip|stop] [--force]\n"
         "Compiles the project like the authoring tool's Compile command. OUT gets the extension\n"
         ".htz, is lower-cased and blanks in its file name become \"_\"; its folder is found on\n"
         "disk ignoring letter case.\n"
         "  --jobs N          threads coding members (default: one per processor); the archive is\n"
         "                    the same whatever N is\n"
         "  --on-missing M    a file of the tree that is missing: ask (default on a terminal),\n"
         "                    skip it, or stop (default otherwise; the partial archive stays)\n"
         "  --force           replace an existing OUT without asking (without a terminal an\n"
         "                    existing OUT is otherwise refused)\n"
         "A progress bar shows on a terminal; Ctrl-C cancels and deletes OUT.\n"
         "Exit status 0 on success, 1 on failure or cancel.\n",
         {{"--jobs", true}, {"--on-missing", true}, {"--force", false}},
         runCompile},
        {"config", "print the option lines of a compiled publication",
         "Usage: qlpub config ARCHIVE\n"
         "Expands config.ttt from ARCHIVE, undoes its scrambling and prints its lines.\n",
         {},
         runConfig},
    };
}

} // namespace ql::cli
