// qlpub new / compile / config, run in-process through runQlpub with string streams (so standard
// input is never a terminal: questions are answered from the flags).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "tests/support/qt_temp_dir.h"

#include <sstream>

#include "tests/cli/run_qlpub.h"
#include "tests/support/qt_files.h"

namespace ql::cli {
namespace {

using test_support::qlpub;
using Outcome = test_support::Outcome;

// An ASSERT in a void helper returns only from the helper, so the calling test goes on after a
// failed write, with the failure recorded.
void put(const QString& path, const QByteArray& bytes) { ASSERT_TRUE(qltest::writeQtFile(path, bytes)); }

QByteArray slurp(const QString& path) { return qltest::readQtFile(path); }

// A publication folder "Site" with capitals in its name and a target folder "Out Dir".
struct Site {
    // tmp is declared first, so it exists before the constructor builds paths from it and is
    // destroyed after them.
    qltest::QtTempDir tmp;
    QString root, pub;
    Site() {
        root = tmp.path() + "/Site";
        // The two pages carry keywords: Index.htm has "Soil" and "Seeds", and notes/Page.htm has
        // "Hidden", which the exclusion test expects to vanish from the keyword index.
        put(root + "/Index.htm", "<head><meta name=keywords content=\"Soil, Seeds\"></head><body>");
        put(root + "/notes/Page.htm", "<head><meta name=keywords content=Hidden></head>");
        put(root + "/img/a.gif", QByteArray(3000, 'g'));
        put(root + "/img/b.gif", QByteArray(2000, 'h'));
        // A file with no extension, which the default filter leaves out of the project.
        put(root + "/readme", "not admitted");
        QDir().mkpath(tmp.path() + "/Out Dir");
        pub = tmp.path() + "/site.pub";
    }
    std::string s(const QString& q) const { return q.toStdString(); }
};

} // namespace

TEST(ProjectCommands, NewCompileConfigRoundTrip) {
    Site site;
    // Options may stand before, between and after the positional arguments.
    Outcome r = qlpub({"new", "--title", "My Garden", site.s(site.root + "/Index.htm"), "--search", "both",
                   site.s(site.pub), "--language", "DU", "--method", "K", "--exclude", "Notes/Page.htm"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QByteArray pub = slurp(site.pub);
    // The exclusion was typed as "Notes/Page.htm" but is stored in lower case, with a backslash
    // and CRLF line ends.
    EXPECT_TRUE(pub.contains("[FIND_EXCLUSION]\r\nnotes\\page.htm\r\n"));
    // The start page is listed first under [FILES], in lower case, although it was given as
    // Index.htm.
    EXPECT_TRUE(pub.contains("[FILES]\r\nindex.htm\r\n"));
    EXPECT_FALSE(pub.contains("readme"));

    // The target "OUT DIR/My Garden" (wrong case, a blank, no extension) lands in "Out Dir".
    const std::string target = site.s(site.tmp.path() + "/OUT DIR/My Garden");
    r = qlpub({"compile", site.s(site.pub), target, "--jobs", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The file name is lower-cased, the blank becomes an underscore and .htz is appended; the
    // folder resolves to the existing "Out Dir" despite the case difference.
    const QString htz = site.tmp.path() + "/Out Dir/my_garden.htz";
    ASSERT_TRUE(QFile::exists(htz)) << r.out;
    EXPECT_NE(r.out.find("keyword index"), std::string::npos);

    r = qlpub({"config", site.s(htz)});
    ASSERT_EQ(r.status, 0) << r.err;
    // config prints each section with plain \n endings, unlike the CRLF of the .pub file, and
    // [COMPRESSION] must be followed directly by [FILES].
    for (const char* expected : {"[TITLE]\nMy Garden\n", "[LANGUAGE]\nDU\n", "[SEARCH]\nBOTH\n",
                                 "[SEARCHMETHOD]\nK\n", "[COMPRESSION]\n1\n[FILES]\n"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected;

    r = qlpub({"cat", site.s(htz), "indexPal.ttt"});
    // The keywords come out sorted, "Seeds" before "Soil", each ending in CRLF.
    EXPECT_EQ(r.out, "Seeds\r\nSoil\r\n"); // the excluded page's keyword is absent

    // Jobs do not change the archive's bytes.
    const QByteArray two = slurp(htz);
    // --force is needed because the first compile already wrote this file.
    r = qlpub({"compile", site.s(site.pub), site.s(htz), "--jobs", "1", "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(htz), two);
}

TEST(ProjectCommands, AFilterTakesTheFilesItNames) {
    Site site;
    put(site.root + "/media/Film.AVI", "RIFF");
    Outcome r = qlpub({"new", site.s(site.root + "/index.htm"), site.s(site.pub)});
    ASSERT_EQ(r.status, 0) << r.err;
    // The default filter does not admit .avi.
    EXPECT_FALSE(slurp(site.pub).contains("film.avi")); // not in the default filter

    // A --filter replaces the default one, so the gifs drop out of the project while the .avi
    // comes in.
    r = qlpub({"new", site.s(site.root + "/index.htm"), site.s(site.pub), "--force", "--filter", "*.htm;*.avi"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QByteArray pub = slurp(site.pub);
    // In the .pub file the name follows a tab and is lower-cased.
    EXPECT_TRUE(pub.contains("\tfilm.avi\r\n"));
    EXPECT_FALSE(pub.contains("a.gif"));
}

TEST(ProjectCommands, ExistingTargetNeedsForceWithoutATerminal) {
    Site site;
    ASSERT_EQ(qlpub({"new", site.s(site.root + "/index.htm"), site.s(site.pub)}).status, 0);
    const QString htz = site.tmp.path() + "/out.htz";
    put(htz, "old bytes");
    // Without --force and with no terminal to ask, an existing target is refused with status 1 and
    // left untouched.
    Outcome r = qlpub({"compile", site.s(site.pub), site.s(htz)});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The file already exists."), std::string::npos);
    EXPECT_EQ(slurp(htz), "old bytes");
    r = qlpub({"compile", site.s(site.pub), site.s(htz), "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(slurp(htz), "old bytes");
    // "new" refuses to replace a project file too.
    EXPECT_EQ(qlpub({"new", site.s(site.root + "/index.htm"), site.s(site.pub)}).status, 1);
}

TEST(ProjectCommands, MissingFilesStopByDefaultOrAreSkipped) {
    Site site;
    ASSERT_EQ(qlpub({"new", site.s(site.root + "/index.htm"), site.s(site.pub)}).status, 0);
    QFile::remove(site.root + "/img/a.gif");
    const QString htz = site.tmp.path() + "/out.htz";
    // The project still lists a.gif, which was removed after "new", so the default policy stops
    // the compile with status 1.
    Outcome r = qlpub({"compile", site.s(site.pub), site.s(htz)});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("a.gif not found."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Cancelled process!"), std::string::npos);
    EXPECT_TRUE(QFile::exists(htz)); // the partial archive stays

    // With skip, the compile succeeds, and the summary counts the missing file.
    r = qlpub({"compile", "--on-missing", "skip", site.s(site.pub), site.s(htz), "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 missing, skipped"), std::string::npos) << r.out;
}

TEST(ProjectCommands, BareNamesAreRelativeToTheCurrentFolder) {
    Site site;
    const QString old = QDir::currentPath();
    // The current folder is process-wide, so it is restored before any ASSERT could leave the
    // test, and the later tests run from their usual folder.
    ASSERT_TRUE(QDir::setCurrent(site.tmp.path()));
    const Outcome n = qlpub({"new", "Site/Index.htm", "rel.pub"});
    // A bare "out" gains the .htz extension and lands in the current folder.
    const Outcome c = qlpub({"compile", "rel.pub", "out"});
    QDir::setCurrent(old);
    ASSERT_EQ(n.status, 0) << n.err;
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_TRUE(QFile::exists(site.tmp.path() + "/rel.pub"));
    EXPECT_TRUE(QFile::exists(site.tmp.path() + "/out.htz"));
    // rfind(x, 0) == 0 means the output begins with the absolute path of the archive.
    EXPECT_EQ(c.out.rfind(site.s(site.tmp.path() + "/out.htz"), 0), 0u) << c.out;
}

TEST(ProjectCommands, Refusals) {
    Site site;
    struct Case { std::vector<std::string> args; int status; const char* err; };
    // Bad option values are usage errors with status 2; missing or unsuitable files give status 1.
    const Case cases[] = {
        {{"new", site.s(site.root + "/img/a.gif"), site.s(site.pub)}, 1, "You must select an HTM file!"},
        {{"new", site.s(site.root + "/nothere.htm"), site.s(site.pub)}, 1, "no such file"},
        {{"new", site.s(site.root + "/index.htm"), site.s(site.pub), "--language", "FR"}, 2, "--language"},
        {{"new", site.s(site.root + "/index.htm"), site.s(site.pub), "--exclude", "/abs.htm"}, 2, "--exclude"},
        {{"compile", site.s(site.pub), "x.htz", "--jobs", "0"}, 2, "--jobs"},
        {{"compile", site.s(site.pub), "x.htz", "--on-missing", "maybe"}, 2, "--on-missing"},
        {{"compile", site.s(site.tmp.path() + "/none.pub"), "x.htz"}, 1, "none.pub"},
        {{"config", site.s(site.root + "/img/a.gif")}, 1, ""},
    };
    for (const auto& c : cases) {
        const Outcome r = qlpub(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.err;
        // An empty expected message matches any error text, because find("") returns 0.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // A project whose tree is empty cannot be compiled.
    put(site.tmp.path() + "/empty.pub", "[DIR]\r\nz:\\nowhere\\\r\n[FILES]\r\n");
    // The [DIR] names a folder that does not exist and [FILES] is empty, so there is nothing to
    // compile.
    const Outcome r = qlpub({"compile", site.s(site.tmp.path() + "/empty.pub"), site.s(site.tmp.path() + "/e.htz")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("You cannot compile an empty publication!"), std::string::npos) << r.err;
}

} // namespace ql::cli
