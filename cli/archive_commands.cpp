// qlpub's archive commands: list, cat, extract, add, add-stream, verify.
//
// Every command works through Archive with the key from --key (default 51736284), the other
// settings as the programs use them, except that a file that cannot be read or written is an error
// (exit 1) rather than silently skipped: on a command line a skipped file would pass for success.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <limits>
#include <ostream>
#include <system_error>

#include "archive/archive.h"
#include "archive/errors.h"
#include "archive/replacement.h"
#include "archive/stream.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace ql::cli {
namespace {

namespace fs = std::filesystem;

// Writes to a std::ostream strictly in sequence (standard output cannot seek).
class OstreamSink final : public Stream {
public:
    explicit OstreamSink(std::ostream& out) : out_(out) {}
    std::size_t read(void*, std::size_t) override { return 0; }
    std::size_t write(const void* buffer, std::size_t n) override {
        out_.write(static_cast<const char*>(buffer), static_cast<std::streamsize>(n));
        if (!out_) return 0;
        pos_ += static_cast<std::int64_t>(n);
        return n;
    }
    void seek(std::int64_t position) override {
        if (position != pos_) throw FileError("standard output: cannot seek");
    }
    std::int64_t position() const override { return pos_; }
    std::int64_t size() const override { return pos_; }
    void setSize(std::int64_t size) override {
        if (size != pos_) throw FileError("standard output: cannot change its size");
    }

private:
    std::ostream& out_;
    std::int64_t pos_ = 0;
};

// Takes any bytes and keeps only their count: the destination of a verification.
class CountingSink final : public Stream {
public:
    std::size_t read(void*, std::size_t) override { return 0; }
    std::size_t write(const void*, std::size_t n) override {
        pos_ += static_cast<std::int64_t>(n);
        size_ = std::max(size_, pos_);
        return n;
    }
    void seek(std::int64_t position) override { pos_ = position; }
    std::int64_t position() const override { return pos_; }
    std::int64_t size() const override { return size_; }
    void setSize(std::int64_t size) override { size_ = size; }

private:
    std::int64_t pos_ = 0, size_ = 0;
};

// An archive component set up as the programs set theirs, with the command line's key.
Archive makeArchive(const Args& args) {
    Archive archive;
    archive.key = args.key();
    archive.makeDirectories = false;
    archive.throwOnFileError = true;
    archive.checkSpaceBeforeExpand = false;
    return archive;
}

// Paths on the command line may be native ("/home/ann/x.htz", "x.htz") or drive form
// ("z:\home\ann\x.htz"); the platform layer converts between them.
std::string nativePathOf(const std::string& name) {
    auto native = platform::resolve(name);
    if (!native || native->empty()) throw CommandError(name + ": names no file on this machine");
    return *native;
}

std::string driveFormOf(const std::string& name) {
    return platform::isDriveForm(name) ? platform::toLowerAscii(name) : platform::toDriveForm(name);
}

MemberList listMembers(Archive& archive, const std::string& archiveName, ArchiveHeader* header = nullptr) {
    FileStream file(nativePathOf(archiveName), FileStream::Mode::ReadExclusive);
    // Validates the header even when the file is too short to hold a member.
    ArchiveHeader h = archive.readArchiveHeader(file);
    if (header) *header = h;
    MemberList list;
    archive.readStreamContents(file, list);
    return list;
}

bool hasMember(const MemberList& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(),
                       [&](const auto& entry) { return platform::equalsIgnoreCase(entry.first, name); });
}

std::string memberJson(const std::string& name, const MemberInfo& info) {
    std::string s = "{\"name\":" + jsonString(name);
    s += ",\"method\":" + std::to_string(info.methodCode);
    s += ",\"original\":" + std::to_string(info.originalSize);
    s += ",\"stored\":" + std::to_string(info.storedSize);
    s += ",\"checksum\":" + std::to_string(info.checksum);
    s += std::string(",\"locked\":") + (info.locked ? "true" : "false");
    s += ",\"date\":" + std::to_string(info.fileDate);
    s += ",\"attributes\":" + std::to_string(info.attributes);
    s += ",\"offset\":" + std::to_string(info.headerPosition);
    s += "}";
    return s;
}

// --- list -------------------------------------------------------------------------------------

int runList(const Args& args, Context& ctx) {
    requirePositional(args, 1, 1);
    Archive archive = makeArchive(args);
    ArchiveHeader header;
    const MemberList list = listMembers(archive, args.positional[0], &header);
    if (args.has("--json")) {
        std::string members = "[";
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i) members += ",";
            members += "\n  " + memberJson(list[i].first, list[i].second);
        }
        members += list.empty() ? "]" : "\n]";
        if (args.has("--header")) {
            ctx.out << "{\"method_id\":" << jsonString(std::string(header.methodId, 3))
                    << ",\"total\":" << header.total << ",\"locked\":" << (header.locked > 0 ? "true" : "false")
                    << ",\"members\":" << members << "}\n";
        } else {
            ctx.out << members << "\n";
        }
        return kExitOk;
    }
    if (args.has("--header"))
        ctx.out << "archive method " << std::string(header.methodId, 3) << ", total " << header.total
                << (header.locked > 0 ? ", locked" : "") << ", " << list.size() << " members\n";
    for (const auto& [name, info] : list) {
        char id[8];
        std::snprintf(id, sizeof id, "%s", methodId(info.methodCode));
        if (!*id) std::snprintf(id, sizeof id, "#%u", unsigned{info.methodCode}); // a code no coder knows
        char line[96];
        std::snprintf(line, sizeof line, "%-3s %11d %11d %c %s  ", id, info.originalSize,
                      info.storedSize, info.locked ? 'L' : '-', formatDosDateTime(info.fileDate).c_str());
        ctx.out << line << terminalName(name) << "\n";
    }
    return kExitOk;
}

// --- cat --------------------------------------------------------------------------------------

int runCat(const Args& args, Context& ctx) {
    requirePositional(args, 2, 2);
    const std::string& archiveName = args.positional[0];
    const std::string& member = args.positional[1];
    Archive archive = makeArchive(args);
    // Every member the listing shows under the name, in order, also one the header's total leaves
    // out (the archive's own reading would stop before it and write nothing).
    const MemberList members = listMembers(archive, archiveName);
    if (!hasMember(members, member)) throw CommandError(archiveName + ": no member named '" + member + "'");
    FileStream file(nativePathOf(archiveName), FileStream::Mode::ReadExclusive);
    OstreamSink sink(ctx.out);
    for (const auto& [name, info] : members)
        if (platform::equalsIgnoreCase(name, member)) archive.expandMemberAt(file, info, sink);
    return kExitOk;
}

// --- extract ----------------------------------------------------------------------------------

int runExtract(const Args& args, Context& ctx) {
    requirePositional(args, 1, std::numeric_limits<std::size_t>::max());
    auto dirOption = args.value("-C");
    if (!dirOption) throw UsageError("missing -C DIR (the folder to extract into)");
    const std::string& archiveName = args.positional[0];
    std::vector<std::string> wanted(args.positional.begin() + 1, args.positional.end());

    Archive archive = makeArchive(args);
    ArchiveHeader header;
    const MemberList members = listMembers(archive, archiveName, &header);
    for (const auto& name : wanted)
        if (!hasMember(members, name)) throw CommandError(archiveName + ": no member named '" + name + "'");

    std::error_code ec;
    const std::string dirNative = nativePathOf(*dirOption);
    fs::create_directories(dirNative, ec);
    const fs::path dir = fs::absolute(dirNative, ec).lexically_normal();
    if (ec || !fs::is_directory(dir)) throw CommandError(*dirOption + ": cannot create the folder");
    std::string base = dir.string();
    if (base.size() > 1 && base.back() == '/') base.pop_back();

    // Every member lands inside the folder: the target the archive proposes (the stored name, as
    // targetPath is empty) is replaced by a native path built from the name's safe components.
    std::string failure;
    std::vector<std::string> written;
    std::size_t visited = 0; // members the expansion reached, in archive order
    archive.filterFile = [&](std::string& target, ProcessMode mode) {
        if (mode != ProcessMode::Expand) return;
        ++visited;
        const auto parts = safeRelativeParts(target);
        if (parts.empty()) {
            ctx.err << "qlpub extract: skipping member '" << target << "': it names no file\n";
            target.clear();
            return;
        }
        // Symbolic links already inside the folder are never followed: one could lead outside.
        std::string path = base;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i + 1 == parts.size() && !platform::createFolders(path)) {
                failure = path + ": cannot create the folder";
                target = "*";
                return;
            }
            path += "/" + parts[i];
            std::error_code linkError;
            if (fs::is_symlink(path, linkError)) {
                failure = path + ": a symbolic link; not followed";
                target = "*";
                return;
            }
        }
        target = path;
        written.push_back(path);
    };
    // No list means every member. A file that cannot be created is an error, so every path the
    // check handed back has been written once the call returns.
    archive.expandFiles(nativePathOf(archiveName), wanted.empty() ? nullptr : &wanted);
    if (!failure.empty()) throw CommandError(failure);
    for (const auto& path : written) ctx.out << path << "\n";

    // Every member the listing shows is written or reported. The expansion reads members in
    // archive order and stops once their sizes reach the header's total, so the ones it did not
    // reach are those after the first `visited` wanted ones.
    std::size_t skipped = 0, seen = 0;
    std::int64_t sum = 0;
    for (const auto& [name, info] : members) {
        sum += info.originalSize;
        if (!wanted.empty() && std::none_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
                return platform::equalsIgnoreCase(w, name);
            }))
            continue;
        if (seen++ < visited) continue;
        ctx.err << "qlpub extract: member '" << terminalName(name)
                << "' not extracted: it lies beyond the archive header's total\n";
        ++skipped;
    }
    if (skipped) throw CommandError(std::to_string(skipped) + " of the archive's members not extracted");
    if (sum < header.total)
        throw CommandError(archiveName + ": the archive ends early: its members hold " + std::to_string(sum) +
                           " bytes, the header says " + std::to_string(header.total) +
                           " (members after '" + (members.empty() ? std::string() : terminalName(members.back().first)) +
                           "' are missing)");
    return kExitOk;
}

// --- add, add-stream --------------------------------------------------------------------------

// The archive file itself, or the new archive written beside it while rebuilding, given as a source.
bool isArchiveItself(const fs::path& file, const fs::path& archivePath) {
    std::error_code ec;
    const fs::path rebuild = ReplacementFile::temporaryPathFor(archivePath.string());
    for (const fs::path& p : {archivePath, rebuild}) {
        if (fs::absolute(file, ec).lexically_normal() == fs::absolute(p, ec).lexically_normal()) return true;
        if (fs::exists(p, ec) && fs::equivalent(file, p, ec)) return true;
    }
    return false;
}

int runAdd(const Args& args, Context& ctx) {
    requirePositional(args, 2, std::numeric_limits<std::size_t>::max());
    const std::string& archiveName = args.positional[0];
    const int method = args.method(kLzh);
    Archive archive = makeArchive(args);
    if (auto target = args.value("--target-path")) {
        if (target->empty()) throw UsageError("--target-path needs a folder");
        archive.setTargetPath(driveFormOf(*target));
    }
    const fs::path archivePath = nativePathOf(archiveName);
    // Check every source first: the archive operation would otherwise stop half-way through.
    std::vector<std::string> list;
    for (auto it = args.positional.begin() + 1; it != args.positional.end(); ++it) {
        std::error_code ec;
        const std::string native = nativePathOf(*it);
        if (!fs::exists(native, ec)) throw CommandError(*it + ": no such file");
        if (!fs::is_regular_file(native, ec)) throw CommandError(*it + ": not a regular file");
        if (!std::ifstream(native, std::ios::binary)) throw CommandError(*it + ": cannot be read");
        if (isArchiveItself(native, archivePath)) {
            ctx.err << "qlpub add: skipping '" << *it << "': it is the archive itself\n";
            continue;
        }
        list.push_back(driveFormOf(*it));
    }
    if (list.empty()) throw CommandError("nothing to add");
    archive.compressFiles(archivePath.string(), list, method);
    for (const auto& stored : list) ctx.out << stored << "\n";
    return kExitOk;
}

int runAddStream(const Args& args, Context& ctx) {
    requirePositional(args, 2, 2);
    const int method = args.method(kLzh);
    Archive archive = makeArchive(args);
    MemoryStream source;
    char buffer[65536];
    while (ctx.in.read(buffer, sizeof buffer) || ctx.in.gcount() > 0) {
        if (source.size() + ctx.in.gcount() > std::numeric_limits<std::int32_t>::max())
            throw CommandError("standard input: a member holds at most 2147483647 bytes");
        source.write(buffer, static_cast<std::size_t>(ctx.in.gcount()));
        if (ctx.in.eof()) break;
    }
    if (ctx.in.bad()) throw CommandError("standard input: read error");
    source.seek(0);
    archive.compressStream(nativePathOf(args.positional[0]), source, method, args.positional[1]);
    return kExitOk;
}

// --- verify -----------------------------------------------------------------------------------

int runVerify(const Args& args, Context& ctx) {
    requirePositional(args, 1, 1);
    const std::string& archiveName = args.positional[0];
    Archive archive = makeArchive(args);
    FileStream file(nativePathOf(archiveName), FileStream::Mode::ReadExclusive);
    // The archive operations take a file shorter than a header for an empty archive (they turn it
    // into one when they write); verifying one must not pass it as sound.
    if (file.size() < 21)
        throw CommandError(archiveName + ": " + std::to_string(file.size()) +
                           " bytes, too short for an archive header");
    const ArchiveHeader header = archive.readArchiveHeader(file);
    MemberList list;
    archive.readStreamContents(file, list);

    std::int64_t sum = 0, unchecked = 0;
    for (const auto& [name, info] : list) {
        CountingSink sink;
        try {
            archive.expandMemberAt(file, info, sink);
        } catch (const ArchiveError& e) {
            throw CommandError("member '" + name + "': " + e.what());
        }
        if (info.methodCode != kCustom && sink.size() != info.originalSize)
            throw CommandError("member '" + name + "': expanded to " + std::to_string(sink.size()) +
                               " bytes, its header says " + std::to_string(info.originalSize));
        if (info.methodCode == kStored) ++unchecked;
        sum += info.originalSize;
    }
    // The readers stop once the original sizes reach the header's total: a total that disagrees
    // with the members hides some of them from the programs.
    if (sum != header.total)
        throw CommandError("archive header total " + std::to_string(header.total) +
                           " differs from the members' sum " + std::to_string(sum));
    // Bytes after the last member are no member: the listing skips them or stops there.
    std::int64_t end = file.size() < 21 ? file.size() : 21;
    if (!list.empty()) {
        const auto& [lastName, last] = list.back();
        end = std::int64_t{last.headerPosition} + 25 + static_cast<std::int64_t>(lastName.size()) +
              last.storedSize;
    }
    if (file.size() > end)
        throw CommandError(std::to_string(file.size() - end) + " bytes after the last member, at offset " +
                           std::to_string(end));
    ctx.out << archiveName << ": " << list.size() << " members, " << sum << " bytes, checksums good";
    if (unchecked) ctx.out << " (" << unchecked << " stored without a checksum)";
    ctx.out << "\n";
    return kExitOk;
}

} // namespace

std::vector<Command> archiveCommands() {
    return {
        {"list", "list the members of an archive",
         "Usage: qlpub list ARCHIVE [--json] [--header]\n"
         "Lists the members of ARCHIVE, one per line: method, original size, stored size, L when\n"
         "locked, date and time, name.\n"
         "  --json     one JSON array of objects with the keys name, method, original, stored,\n"
         "             checksum, locked, date (DOS date-time), attributes and offset (header position)\n"
         "  --header   with --json: one object {\"method_id\",\"total\",\"locked\",\"members\"};\n"
         "             without: a summary line of the archive header first\n"
         "Names that are not UTF-8 are read as Windows-1252 for the JSON output.\n",
         {{"--json", false}, {"--header", false}}, runList},
        {"cat", "write the expanded bytes of a member to standard output",
         "Usage: qlpub cat ARCHIVE MEMBER\n"
         "Writes the expanded bytes of MEMBER (compared ignoring letter case) to standard output;\n"
         "when several members have that name, all of them one after the other.\n"
         "A name that is not in the archive is an error.\n",
         {}, runCat},
        {"extract", "write members as files under a folder",
         "Usage: qlpub extract ARCHIVE [MEMBER...] -C DIR\n"
         "Writes the named members (all members when none is named) as files under DIR, creating\n"
         "DIR and the folders the names hold. Files never land outside DIR: a stored absolute name\n"
         "(\\pub\\page.htm, c:\\pub\\page.htm) is placed under DIR (DIR/pub/page.htm), and \"..\"\n"
         "never climbs above DIR; a symbolic link found under DIR is an error, never followed.\n"
         "Prints the paths written.\n"
         "  -C DIR   the folder to extract into (required)\n",
         {{"-C", true}}, runExtract},
        {"add", "compress disk files into an archive",
         "Usage: qlpub add ARCHIVE FILE... [--method 0|1|2] [--target-path DIR]\n"
         "Compresses the files into ARCHIVE (created when missing), replacing members of the same\n"
         "names; the new members come first, then the old members kept. A member is named by the\n"
         "file's full path in drive form (z:\\home\\ann\\page.htm is stored as \\home\\ann\\page.htm),\n"
         "lower case; prints the stored names.\n"
         "  --method M         0 stored, 1 RLE, 2 LZH (default 2)\n"
         "  --target-path DIR  files under DIR are stored by their path relative to DIR\n",
         {{"--method", true}, {"--target-path", true}}, runAdd},
        {"add-stream", "append standard input as one member",
         "Usage: qlpub add-stream ARCHIVE NAME [--method 0|1|2]\n"
         "Appends the bytes of standard input as one member NAME to ARCHIVE (created when\n"
         "missing). An existing member of that name is kept: a second one is added.\n"
         "  --method M   0 stored, 1 RLE, 2 LZH (default 2)\n",
         {{"--method", true}}, runAddStream},
        {"verify", "expand every member and check its checksum",
         "Usage: qlpub verify ARCHIVE\n"
         "Expands every member, checks its checksum against the key and its size, and checks\n"
         "the archive header's total; prints a summary. Exits 1 naming the first bad member.\n",
         {}, runVerify},
    };
}

} // namespace ql::cli
