// qlpub search: find in all pages from the command line, over the viewer's search core.
#include <ostream>
#include <string>
#include <vector>

#include <QString>
#include <QStringDecoder>

#include "archive/archive.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "publication/keyword_index.h"
#include "publication/option_lines.h"
#include "publication/options.h"
#include "publication/scrambling.h"
#include "publication/text.h"
#include "viewer/search/keyword_lookup.h"
#include "viewer/search/page_search.h"

namespace ql::cli {
namespace {

using search::FindResult;
using search::PageEvent;
using search::PageSearch;
using search::ScanHooks;
using search::SearchSettings;
using search::SearchWord;

// Expands the named member of the archive at path into a memory stream, then copies its bytes into
// a QByteArray; whatever expandToStream throws passes on to the caller.
QByteArray expandMember(Archive& archive, const std::string& path, const std::string& name)
{
    MemoryStream stream;
    archive.expandToStream(path, stream, name);
    const auto& b = stream.bytes();
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// A linear scan that compares the whole member name exactly, so letter case counts: "Config.ttt"
// does not match "config.ttt".
bool hasMember(const MemberList& list, const char* name)
{
    for (const auto& m : list)
        if (m.first == name) return true;
    return false;
}

// A keyword or a word from the command line: UTF-8 when it reads as UTF-8.
QString argumentText(const std::string& bytes)
{
    const QByteArray raw = QByteArray::fromStdString(bytes);
    // Stateless, so each decode starts afresh and hasError below reflects only these bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(raw);
    // Bytes that are not valid UTF-8, such as a lone 0xE9, are read as Windows-1252 instead, so
    // any argument gives some text.
    return utf8.hasError() ? fromWindows1252(raw) : text;
}

// Works in two passes: it reads every title first, then prints in the order of pages, so the
// output lists pages in the order the caller found them.
void printPages(PageSearch& search, const std::vector<std::size_t>& pages, bool json, Context& ctx)
{
    std::vector<std::string> titles;
    for (std::size_t p : pages) {
        try {
            const std::vector<std::uint8_t> bytes = search.pageBytes(p);
            titles.push_back(search::pageTitle(search::PageBytes(bytes.data(), bytes.size())));
        } catch (const ArchiveError& e) {
            // A page that cannot be read is reported and the listing goes on without it failing.
            ctx.err << "qlpub search: " << terminalName(search.memberList()[p]) << ": " << e.what() << "\n";
            // An empty title keeps titles parallel to pages, so titles[i] below always belongs to
            // pages[i].
            titles.emplace_back();
        }
    }
    if (json) {
        ctx.out << "[";
        for (std::size_t i = 0; i < pages.size(); ++i)
            ctx.out << (i ? ",\n " : "\n ") << "{\"member\": " << jsonString(search.memberList()[pages[i]])
                    << ", \"title\": " << jsonString(titles[i]) << "}";
        // No pages prints "[]"; one page at member index 3 prints "[", a newline, " {...}", a
        // newline and "]".
        ctx.out << (pages.empty() ? "]\n" : "\n]\n");
        return;
    }
    // Plain output: one line per page, the member name and the title separated by a TAB.
    for (std::size_t i = 0; i < pages.size(); ++i)
        ctx.out << terminalName(search.memberList()[pages[i]]) << "\t" << terminalName(titles[i]) << "\n";
}

int runSearch(const Args& args, Context& ctx)
{
    const bool byKeyword = args.has("--keyword");
    // With --keyword only the archive is positional; otherwise the archive and the word, exactly
    // one or two.
    requirePositional(args, byKeyword ? 1 : 2, byKeyword ? 1 : 2);
    if (byKeyword && (args.has("--all") || args.has("--case")))
        throw UsageError("--keyword looks up one keyword ignoring case: --all and --case do not apply");
    const std::string& book = args.positional[0];
    const auto native = platform::resolve(book);
    // A path that does not resolve is treated like a file that does not exist.
    if (!native || !platform::fileExists(*native)) throw CommandError(book + ": no such file");

    Archive archive;
    // The key goes to the archive read here and to the search settings below, which open the
    // publication separately.
    archive.key = args.key();
    MemberList list;
    archive.readContents(*native, list);
    SearchSettings settings;
    settings.key = args.key();
    // config.ttt is optional: without it the search runs with default settings and no exclusions.
    if (hasMember(list, "config.ttt")) {
        QByteArray config = expandMember(archive, *native, "config.ttt");
        // The member is stored scrambled and must be unscrambled before its lines can be split and
        // read.
        unscrambleConfig(config);
        PublicationOptions options;
        readOptions(splitConfigLines(config), options);
        settings.publicationDir = options.publicationDir.toStdString();
        for (const QString& e : options.findExclusions) settings.exclusions.push_back(e.toStdString());
    }
    // Built only after settings holds the publication folder and exclusions, since the search
    // takes them at construction.
    PageSearch search(*native, settings);
    const bool json = args.has("--json");

    std::vector<std::size_t> pages;
    std::string what;
    if (byKeyword) {
        const std::string key = *args.value("--keyword");
        what = "keyword \"" + key + "\"";
        // Both index members are needed: indexPal.ttt gives the keyword list, index.ttt the
        // records that map keywords to pages.
        if (!hasMember(list, "index.ttt") || !hasMember(list, "indexPal.ttt"))
            throw CommandError(book + ": has no keyword index");
        const QList<QByteArray> keywords = readKeywordList(expandMember(archive, *native, "indexPal.ttt"));
        QStringList shown;
        // The stored keywords are decoded the same way as the argument, so both sides of the match
        // below go through the same UTF-8 or Windows-1252 choice.
        for (const QByteArray& k : keywords) shown << argumentText(k.toStdString());
        // The keyword list entry the viewer's keyword box selects for this text, then its page.
        const int entry = search::keywordEntryFor(shown, argumentText(key));
        // A negative entry means no keyword matched; pages stays empty and the not-found report
        // follows.
        if (entry >= 0) {
            const QByteArray index = expandMember(archive, *native, "index.ttt");
            // The record is looked up with the keyword's raw stored bytes, not the decoded text,
            // so it matches the index's own spelling.
            const auto hit = search::findKeyword(index.toStdString(), keywords[entry].toStdString());
            if (hit) {
                // An index path with no member in the publication is reported, and pages stays
                // empty.
                const auto page = search::memberForPagePath(search.memberList(), hit->pagePath);
                if (page) pages.push_back(*page);
                else ctx.err << "qlpub search: the keyword index names " << terminalName(hit->pagePath)
                             << ", which the publication does not hold\n";
            }
        }
    } else {
        what = "\"" + args.positional[1] + "\"";
        // The second argument to SearchWord is true only with --case; without it case is ignored.
        const SearchWord word(argumentText(args.positional[1]), args.has("--case"));
        if (word.empty()) throw UsageError("the word to find is empty");
        ScanHooks hooks;
        // A Damaged event prints its error; every other event kind is reported as an unclosed tag.
        hooks.onEvent = [&](const PageEvent& e) {
            if (e.kind == PageEvent::Kind::Damaged)
                ctx.err << "qlpub search: " << terminalName(e.member) << ": " << e.error << "\n";
            else
                ctx.err << "qlpub search: " << terminalName(e.member) << " has a tag not closed (missing >)\n";
        };
        if (args.has("--all")) {
            pages = search.findAll(word, hooks);
        } else {
            // The first match is searched from page 0; any status other than Found leaves pages
            // empty.
            const FindResult r = search.findFrom(word, 0, hooks);
            if (r.status == FindResult::Status::Found) pages.push_back(r.page);
        }
    }
    // Runs even with no pages, so --json still prints "[]" before the not-found message.
    printPages(search, pages, json, ctx);
    // Not found gives exit status 1 and a line on standard error naming what was sought.
    if (pages.empty()) {
        ctx.err << "qlpub search: " << terminalName(what) << " not found in " << terminalName(book) << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace

// Registers the command: name, one-line summary, help text, option table and handler. The bool
// beside each option is true for the ones that take a value, as --keyword KEY does.
std::vector<Command> searchCommands()
{
    return {
        {"search", "find the pages of a publication that hold a word",
         "Usage: qlpub search ARCHIVE WORD [--case] [--all] [--json]\n"
         "       qlpub search ARCHIVE --keyword KEY [--json]\n"
         "Prints the first page (in member order) whose text holds WORD, as the viewer's find in\n"
         "all pages finds it: the member name as `qlpub list` shows it, a TAB and the page's title.\n"
         "Only pages are searched (extension .htm or .html in lower case), minus the publication's\n"
         "excluded pages; the text after the body tag counts, tags and their attributes do not.\n"
         "  --case         match letter case exactly (default: any mixture of cases)\n"
         "  --all          every page that holds WORD, in member order\n"
         "  --json         a JSON array of {\"member\": ..., \"title\": ...}\n"
         "  --keyword KEY  look KEY up in the keyword index instead, as the viewer's Display does:\n"
         "                 the first keyword that begins with KEY (ignoring case), then the page\n"
         "                 of the first index record that spells that keyword\n"
         "Damaged members and pages that end inside a tag are reported on stderr; the search goes\n"
         "on with the next page.\n"
         "Exit status 0 when a page was found, 1 when none was or the archive cannot be read,\n"
         "2 on wrong usage.\n",
         {{"--case", false}, {"--all", false}, {"--json", false}, {"--keyword", true}},
         runSearch},
    };
}

} // namespace ql::cli
