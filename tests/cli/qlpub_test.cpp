// qlpub's archive commands, run in-process through runQlpub (the same path main() takes) and, for
// exit statuses and binary standard input/output, as the real program.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>

#include "tests/cli/run_qlpub.h"

namespace ql::cli {
namespace {

namespace fs = std::filesystem;

using test_support::qlpub;
using Result = test_support::Outcome;

// Wraps s in single quotes for the shell, turning each quote into '\'' (close, escaped quote,
// reopen), so "it's" becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened reads as an empty string, which the callers compare against.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& p, const std::string& bytes) {
    // Parent folders are created first, so any path under dir_ can be written.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string randomBytes(std::size_t n, unsigned seed) {
    // The same seed always gives the same bytes, so a failure can be reproduced.
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

std::uint32_t byteSum(const std::string& s) {
    std::uint32_t sum = 0;
    // The sum wraps modulo 2^32, which matches the uint32 arithmetic of the checksum check below.
    for (unsigned char c : s) sum += c;
    return sum;
}

// Each test gets its own folder from mkdtemp; archive_ names pub.htz in that folder, but the file
// exists only once a test adds to it.
class Qlpub : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qlpub_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        archive_ = (dir_ / "pub.htz").string();
    }
    void TearDown() override {
        std::error_code ec;
        // Owner permissions are added back first, so remove_all can enter any folder a test left
        // unreadable; errors are ignored through ec.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    // Runs the real program with standard input from `input`; standard output and error go to files.
    Result run(const std::vector<std::string>& args, const std::string& input = "") {
        // Standard input goes through a file and a shell redirection so that binary bytes reach
        // the child unchanged.
        writeFile(dir_ / "stdin", input);
        std::string line = std::string(QLPUB_PATH);
        for (const auto& a : args) line += " " + quote(a);
        line += " <" + quote((dir_ / "stdin").string()) + " >" + quote((dir_ / "stdout").string()) + " 2>" +
                quote((dir_ / "stderr").string());
        // system returns a wait status; a child that did not exit normally, for example one killed
        // by a signal, is reported as -1.
        const int raw = std::system(line.c_str());
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readFile(dir_ / "stdout");
        r.err = readFile(dir_ / "stderr");
        return r;
    }

    // The members of the archive as parsed JSON, failing the test on invalid JSON.
    QJsonArray listJson(const std::vector<std::string>& extra = {}) {
        // This runs in-process, and its EXPECTs do not stop the test: on bad output it returns an
        // empty or partial array, which the callers then ASSERT on for size.
        std::vector<std::string> args = {"list", archive_, "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        const Result r = qlpub(args);
        EXPECT_EQ(r.status, 0) << r.err;
        QJsonParseError error;
        const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out;
        EXPECT_TRUE(doc.isArray()) << r.out;
        return doc.array();
    }

    fs::path dir_;
    std::string archive_;
};

// Usage errors must exit with 2, runtime failures with 1 and help with 0. Every case runs as the
// real program, so the statuses are those main() returns.
TEST_F(Qlpub, ExitStatuses) {
    writeFile(dir_ / "page.htm", "<html>page</html>");
    writeFile(dir_ / "text.txt", std::string(100, 't'));
    ASSERT_EQ(qlpub({"add", archive_, (dir_ / "page.htm").string()}).status, 0);
    const std::string missing = (dir_ / "missing.htz").string();
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"list"}, 2},
        {{"list", archive_, "extra"}, 2},
        {{"list", archive_, "--bogus"}, 2},
        {{"list", "--key", "many", archive_}, 2},
        {{"add", archive_, "--method", "3", (dir_ / "page.htm").string()}, 2},
        {{"extract", archive_}, 2}, // no -C
        {{"list", missing}, 1},
        {{"verify", (dir_ / "page.htm").string()}, 1}, // too short for an archive
        {{"list", (dir_ / "text.txt").string()}, 1},    // not an archive
        {{"verify", (dir_ / "text.txt").string()}, 1},
        {{"cat", archive_, "absent.htm"}, 1},
        {{"extract", archive_, "absent.htm", "-C", (dir_ / "out").string()}, 1},
        {{"add", missing, (dir_ / "nothere.htm").string()}, 1},
        {{"add", missing, dir_.string()}, 1}, // a folder is no file to add
        {{"add", (dir_ / "text.txt").string(), (dir_ / "page.htm").string()}, 1}, // not an archive
        {{"add-stream", (dir_ / "text.txt").string(), "x"}, 1},
        {{"list", archive_}, 0},
        {{"--help"}, 0},
        {{"help", "verify"}, 0},
    };
    for (const auto& tc : cases) {
        const Result r = run(tc.args);
        std::string line;
        for (const auto& a : tc.args) line += a + " ";
        EXPECT_EQ(r.status, tc.status) << line << "\n" << r.err;
        if (tc.status != 0) {
            // Every failure must print something on standard error.
            EXPECT_FALSE(r.err.empty()) << line;
        }
    }
    // Adding a missing file to an archive that does not exist must not create the archive.
    EXPECT_FALSE(fs::exists(missing)) << "a failed add must not leave an archive behind";
    EXPECT_EQ(readFile(dir_ / "text.txt"), std::string(100, 't')) << "a file that is no archive stays as it was";
}

// For each command, --help wins even after other arguments, the usage line names the command, and
// --key is listed. The top-level help must show each command's summary.
TEST_F(Qlpub, EveryCommandHasHelp) {
    ASSERT_FALSE(commandTable().empty());
    for (const auto& command : commandTable()) {
        for (const auto& args : {std::vector<std::string>{command.name, "--help"},
                                 std::vector<std::string>{command.name, "some", "--key", "1", "--help"}}) {
            const Result r = qlpub(args);
            EXPECT_EQ(r.status, 0) << command.name;
            EXPECT_NE(r.out.find("Usage: qlpub " + command.name), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("--key"), std::string::npos) << command.name;
        }
        EXPECT_NE(qlpub({"--help"}).out.find(command.summary), std::string::npos) << command.name;
    }
}

TEST_F(Qlpub, AddListCatRoundTrip) {
    const fs::path src = dir_ / "Guide";
    const std::string page = "<html><body>" + std::string(2000, 'a') + "</body></html>";
    const std::string picture = randomBytes(3000, 1); // does not compress: stored raw
    writeFile(src / "Index.HTM", page);
    writeFile(src / "img" / "pic.gif", picture);
    writeFile(src / "notes.txt", "");

    // --target-path is stripped from each name; the names are printed lower-cased, with
    // backslashes, in the order the files were given.
    Result r = qlpub({"add", "--target-path", src.string(), archive_, (src / "Index.HTM").string(),
                      (src / "notes.txt").string(), (src / "img" / "pic.gif").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "index.htm\nnotes.txt\nimg\\pic.gif\n");

    const QJsonArray members = listJson();
    ASSERT_EQ(members.size(), 3);
    // The JSON object must carry exactly these keys, no more and no fewer, compared after sorting.
    const QStringList keys = {"attributes", "checksum", "date",   "locked", "method",
                              "name",       "offset",   "original", "stored"};
    struct Expect {
        const char* name;
        int method;
        const std::string* content;
    } expect[] = {{"index.htm", 2, &page}, {"notes.txt", 2, nullptr}, {"img\\pic.gif", 0, &picture}};
    // The first member starts at byte 21, just after the archive header.
    qint64 offset = 21;
    for (int i = 0; i < 3; ++i) {
        const QJsonObject m = members[i].toObject();
        QStringList have = m.keys();
        have.sort();
        EXPECT_EQ(have, keys);
        EXPECT_EQ(m["name"].toString().toStdString(), expect[i].name);
        EXPECT_EQ(m["method"].toInt(), expect[i].method);
        EXPECT_TRUE(m["locked"].toBool());
        EXPECT_EQ(m["offset"].toInteger(), offset);
        EXPECT_EQ(m["attributes"].toInt(), 0x20);
        EXPECT_GT(m["date"].toInteger(), 0);
        const std::string content = expect[i].content ? *expect[i].content : std::string();
        EXPECT_EQ(m["original"].toInteger(), static_cast<qint64>(content.size()));
        // A raw member has checksum 0. A coded one has the byte sum of its content plus
        // kPublicationKey, so the empty notes.txt has the key itself.
        const std::uint32_t checksum =
            expect[i].method == 0 ? 0u : byteSum(content) + static_cast<std::uint32_t>(kPublicationKey);
        EXPECT_EQ(m["checksum"].toInteger(), static_cast<qint64>(checksum)) << expect[i].name;
        // Each member takes 25 bytes plus its name plus its stored bytes; for index.htm the next
        // offset is 21 + 25 + 9 + stored.
        offset += 25 + static_cast<qint64>(std::string(expect[i].name).size()) + m["stored"].toInteger();
    }
    // The file must end exactly after the last member.
    EXPECT_EQ(static_cast<qint64>(fs::file_size(archive_)), offset);

    // Lookups ignore letter case; the plain listing shows every member.
    EXPECT_EQ(qlpub({"cat", archive_, "INDEX.htm"}).out, page);
    EXPECT_EQ(qlpub({"cat", archive_, "img\\pic.gif"}).out, picture);
    r = qlpub({"list", archive_});
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
    // The plain listing shows the method by name.
    EXPECT_NE(r.out.find("LZH "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("img\\pic.gif"), std::string::npos);

    // Adding a file again replaces its member, which moves to the front.
    writeFile(src / "notes.txt", "new notes");
    // The options may also follow the positional arguments.
    ASSERT_EQ(qlpub({"add", archive_, (src / "notes.txt").string(), "--target-path", src.string()}).status, 0);
    const QJsonArray updated = listJson();
    ASSERT_EQ(updated.size(), 3);
    // The replaced member moves to the front, and the others keep their order.
    EXPECT_EQ(updated[0].toObject()["name"].toString(), "notes.txt");
    EXPECT_EQ(updated[1].toObject()["name"].toString(), "index.htm");
    EXPECT_EQ(qlpub({"cat", archive_, "notes.txt"}).out, "new notes");
    EXPECT_EQ(qlpub({"verify", archive_}).status, 0);
}

// A file that does not compress is stored raw over its longer coded bytes; a smaller
// member written after it must not leave the rest of those coded bytes behind as garbage.
TEST_F(Qlpub, IncompressibleFileFollowedByASmallOne) {
    writeFile(dir_ / "noise.bin", randomBytes(5000, 3));
    writeFile(dir_ / "small.txt", std::string(300, 's')); // codes to a few bytes
    const Result r = qlpub({"add", archive_, (dir_ / "noise.bin").string(), (dir_ / "small.txt").string(),
                            "--target-path", dir_.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonArray members = listJson();
    ASSERT_EQ(members.size(), 2);
    const QJsonObject last = members[1].toObject();
    // 9 is the length of "small.txt"; the archive must end right after that member's stored bytes.
    EXPECT_EQ(static_cast<qint64>(fs::file_size(archive_)),
              last["offset"].toInteger() + 25 + 9 + last["stored"].toInteger());
    EXPECT_EQ(qlpub({"verify", archive_}).status, 0);

    // verify reports bytes that follow the last member.
    std::ofstream(archive_, std::ios::binary | std::ios::app) << "junk";
    // The four bytes of "junk" follow the last member.
    const Result v = qlpub({"verify", archive_});
    EXPECT_EQ(v.status, 1);
    EXPECT_NE(v.err.find("4 bytes after the last member"), std::string::npos) << v.err;
}

TEST_F(Qlpub, AddWithoutTargetPathStoresTheFullPathInDriveForm) {
    writeFile(dir_ / "Sub" / "Page.htm", "text");
    ASSERT_EQ(qlpub({"add", archive_, (dir_ / "Sub" / "Page.htm").string()}).status, 0);
    const QJsonArray members = listJson();
    ASSERT_EQ(members.size(), 1);
    std::string expected = (dir_ / "sub" / "page.htm").string(); // lower case, backslashes, no drive
    // Builds the expected name: backslashes for slashes and every letter lower-cased.
    for (auto& c : expected) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(members[0].toObject()["name"].toString().toStdString(), expected);
}

TEST_F(Qlpub, DriveFormArguments) {
    writeFile(dir_ / "Sub" / "Page.htm", "text");
    std::string drive = "Z:" + dir_.string(); // the letters' case does not matter
    for (auto& c : drive) c = c == '/' ? '\\' : c;
    // The drive letter is accepted and dropped, so the paths map onto the POSIX folder, and the
    // member name comes out relative to --target-path.
    Result r = qlpub({"add", drive + "\\pub.htz", drive + "\\sub\\page.htm", "--target-path", drive});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "sub\\page.htm\n");
    // "PUB.htz" differs in case from the file written as pub.htz, yet it opens.
    r = qlpub({"extract", drive + "\\PUB.htz", "-C", drive + "\\out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir_ / "out" / "sub" / "page.htm"), "text");
}

TEST_F(Qlpub, ListHeaderJson) {
    // add-stream reads the member's content from standard input; here that is the second argument
    // to qlpub.
    ASSERT_EQ(qlpub({"add-stream", archive_, "a.txt"}, "hello hello hello").status, 0);
    ASSERT_EQ(qlpub({"add-stream", archive_, "b.txt", "--method", "0"}, "xyz").status, 0);
    const Result r = qlpub({"list", "--json", "--header", archive_});
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
    // QJsonObject::keys() sorts the keys, so this checks the set of keys only; the raw order shows
    // in the empty case below.
    EXPECT_EQ(o.keys(), (QStringList{"locked", "members", "method_id", "total"}));
    EXPECT_EQ(o["method_id"].toString(), "LZH");
    // The total equals the 17 and 3 bytes given on standard input.
    EXPECT_EQ(o["total"].toInteger(), 17 + 3);
    EXPECT_TRUE(o["locked"].toBool());
    ASSERT_EQ(o["members"].toArray().size(), 2);
    EXPECT_EQ(o["members"].toArray()[1].toObject()["method"].toInt(), 0);

    // An empty file is an empty archive; an unlocked archive says so.
    writeFile(dir_ / "empty.htz", "");
    const Result e = qlpub({"list", "--json", "--header", (dir_ / "empty.htz").string(), "--key", "0"});
    ASSERT_EQ(e.status, 0) << e.err;
    // A zero-length file lists as an empty archive with method NON; with --key 0 it reports itself
    // unlocked.
    EXPECT_EQ(e.out, "{\"method_id\":\"NON\",\"total\":0,\"locked\":false,\"members\":[]}\n");
}

TEST_F(Qlpub, NamesThatAreNotUtf8GiveValidJson) {
    const std::string names[] = {"caf\xE9\\men\xFC.htm", "quote\"back\\slash\ttab", "\xE2\x82\xAC.htm"};
    for (const auto& name : names) ASSERT_EQ(qlpub({"add-stream", archive_, name}, "x").status, 0);
    const QJsonArray members = listJson();
    ASSERT_EQ(members.size(), 3);
    // The first name is not valid UTF-8 as a whole, so each byte is read as Windows-1252: 0xE9
    // becomes é and 0xFC becomes ü.
    EXPECT_EQ(members[0].toObject()["name"].toString(), QString::fromUtf8("caf\xC3\xA9\\men\xC3\xBC.htm"));
    EXPECT_EQ(members[1].toObject()["name"].toString(), QString("quote\"back\\slash\ttab"));
    EXPECT_EQ(members[2].toObject()["name"].toString(), QString::fromUtf8("\xE2\x82\xAC.htm"));
    // The plain listing and cat use the stored bytes as they are.
    EXPECT_EQ(qlpub({"cat", archive_, names[0]}).out, "x");
}

TEST_F(Qlpub, ExtractNeverWritesOutsideTheFolder) {
    struct Case {
        std::string member;
        std::string path; // relative to the extraction folder
    } cases[] = {
        {"sub\\ok.txt", "sub/ok.txt"},
        {"..\\..\\evil.txt", "evil.txt"},
        {"\\abs\\x.txt", "abs/x.txt"},
        {"c:\\drive.txt", "drive.txt"},
        {"a\\..\\..\\..\\b.txt", "b.txt"},
        {"../slash.txt", "slash.txt"},
    };
    for (const auto& tc : cases)
        ASSERT_EQ(qlpub({"add-stream", archive_, tc.member}, "content of " + tc.member).status, 0);
    // ".." reduces to no parts at all, so extract skips it with a message instead of failing.
    ASSERT_EQ(qlpub({"add-stream", archive_, ".."}, "no file").status, 0);

    const fs::path out = dir_ / "deep" / "out";
    const Result r = qlpub({"extract", archive_, "-C", out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("skipping member '..'"), std::string::npos) << r.err;
    std::set<std::string> files;
    // The walk covers the whole of dir_, not just the output folder, so a file written anywhere
    // outside it would show up.
    for (const auto& e : fs::recursive_directory_iterator(dir_))
        if (e.is_regular_file()) files.insert(fs::relative(e.path(), dir_).string());
    const std::set<std::string> expected = {"pub.htz",           "deep/out/sub/ok.txt", "deep/out/evil.txt",
                                            "deep/out/abs/x.txt", "deep/out/drive.txt",  "deep/out/b.txt",
                                            "deep/out/slash.txt"};
    EXPECT_EQ(files, expected);
    for (const auto& tc : cases) EXPECT_EQ(readFile(out / tc.path), "content of " + tc.member) << tc.member;
    // Six lines, because the ".." member writes nothing.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6) << r.out; // one path per file written
    EXPECT_EQ(r.out.find(dir_.string() + "/evil"), std::string::npos);

    // Named members only, compared ignoring case; the written paths are printed.
    const fs::path only = dir_ / "only";
    // The member name is matched ignoring case, and only that member is written.
    const Result o = qlpub({"extract", archive_, "SUB\\OK.TXT", "-C", only.string()});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, (only / "sub" / "ok.txt").string() + "\n");
    // Two entries: the sub folder and ok.txt.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(only), fs::recursive_directory_iterator()), 2);
}

TEST_F(Qlpub, ExtractDoesNotFollowSymbolicLinks) {
    ASSERT_EQ(qlpub({"add-stream", archive_, "sub\\file.txt"}, "through a folder link").status, 0);
    ASSERT_EQ(qlpub({"add-stream", archive_, "top.txt"}, "through a file link").status, 0);
    const fs::path outside = dir_ / "outside";
    fs::create_directories(outside);
    writeFile(outside / "victim.txt", "keep");
    struct Case {
        const char* link;   // under the extraction folder
        fs::path pointsTo;
        const char* member;
    } cases[] = {{"sub", outside, "sub\\file.txt"}, {"top.txt", outside / "victim.txt", "top.txt"}};
    for (const auto& tc : cases) {
        // The first three letters of the member, "sub" or "top", keep the two output folders
        // apart.
        const fs::path out = dir_ / ("out_" + std::string(tc.member).substr(0, 3));
        fs::create_directories(out);
        // The link sits where extract would create a folder or a file, and it points outside the
        // output folder.
        fs::create_symlink(tc.pointsTo, out / tc.link);
        const Result r = qlpub({"extract", archive_, tc.member, "-C", out.string()});
        EXPECT_EQ(r.status, 1) << tc.member;
        EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
    }
    // Neither refusal may have written through its link.
    EXPECT_EQ(readFile(outside / "victim.txt"), "keep");
    EXPECT_FALSE(fs::exists(outside / "file.txt"));
}

TEST_F(Qlpub, VerifyNamesTheFirstBadMember) {
    const std::string text = "<p>" + std::string(500, 'q') + "some text that compresses</p>";
    for (const char* name : {"one.htm", "two.htm", "three.htm"})
        ASSERT_EQ(qlpub({"add-stream", archive_, name, "--key", "0"}, text).status, 0);
    Result r = qlpub({"verify", archive_, "--key", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("3 members"), std::string::npos) << r.out;

    // Damage the middle of the second member's stored bytes.
    const QJsonObject two = listJson({"--key", "0"})[1].toObject();
    // 25 header bytes plus the 7 of "two.htm" reach the stored bytes; half the stored size lands
    // in their middle, and XOR with 0x5A is sure to change that byte.
    const auto at = two["offset"].toInteger() + 25 + 7 + two["stored"].toInteger() / 2;
    std::string bytes = readFile(archive_);
    bytes[static_cast<std::size_t>(at)] = static_cast<char>(bytes[static_cast<std::size_t>(at)] ^ 0x5A);
    writeFile(archive_, bytes);
    r = qlpub({"verify", archive_, "--key", "0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("'two.htm'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Bad checksum"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("three.htm"), std::string::npos) << "stops at the first bad member";
}

TEST_F(Qlpub, VerifyChecksTheKeyAndTheHeaderTotal) {
    ASSERT_EQ(qlpub({"add-stream", archive_, "page.htm"}, std::string(300, 'z')).status, 0);
    EXPECT_EQ(qlpub({"verify", archive_}).status, 0);
    // The archive was written with the default key, so either of these keys must fail as locked.
    for (const char* key : {"0", "1"}) {
        const Result r = qlpub({"verify", archive_, "--key", key});
        EXPECT_EQ(r.status, 1) << key;
        EXPECT_NE(r.err.find("'page.htm': File locked -- valid key required"), std::string::npos) << r.err;
    }
    // A header total that hides a member from the readers.
    std::string bytes = readFile(archive_);
    // Bytes 8 and 9 hold the header total, low byte first, as the expected "total 100" shows.
    bytes[8] = 100;
    bytes[9] = 0;
    writeFile(archive_, bytes);
    const Result r = qlpub({"verify", archive_});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("total 100"), std::string::npos) << r.err;
}

TEST_F(Qlpub, CatWritesEveryMemberOfThatName) {
    ASSERT_EQ(qlpub({"add-stream", archive_, "Dup.txt", "--method", "1"}, "first ").status, 0);
    ASSERT_EQ(qlpub({"add-stream", archive_, "other.txt"}, "other").status, 0);
    // Names that differ only in case are kept as separate members, and each is added after the
    // earlier ones.
    ASSERT_EQ(qlpub({"add-stream", archive_, "dup.TXT"}, "second").status, 0);
    // cat writes each member whose name matches, ignoring case, in archive order; this includes
    // the one stored with method 1.
    EXPECT_EQ(qlpub({"cat", archive_, "DUP.txt"}).out, "first second");
}

TEST_F(Qlpub, BinaryStandardInputAndOutput) {
    // Random bytes, a run of NULs and a run of one high byte, so the data holds bytes that a
    // text-mode stream could alter.
    std::string data = randomBytes(70000, 7) + std::string(5000, '\0') + std::string(20000, '\x94');
    for (const char* method : {"0", "1", "2"}) {
        const std::string name = std::string("data") + method + ".bin";
        // This runs the real program, so the data passes through actual standard input and
        // standard output.
        const Result add = run({"add-stream", archive_, name, "--method", method}, data);
        ASSERT_EQ(add.status, 0) << add.err;
        const Result cat = run({"cat", archive_, name});
        ASSERT_EQ(cat.status, 0) << cat.err;
        // EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print 95000 bytes.
        EXPECT_TRUE(cat.out == data) << method;
    }
    EXPECT_EQ(run({"verify", archive_}).status, 0);
}

} // namespace
} // namespace ql::cli
