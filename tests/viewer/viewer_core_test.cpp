// The viewer's plain classes: request names, the member index, discovery, options and fonts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include "tests/support/qt_temp_dir.h"

#include "publication/scrambling.h"
#include "viewer/discovery.h"
#include "viewer/fonts.h"
#include "viewer/member_index.h"
#include "viewer/names.h"
#include "viewer/publication_loader.h"
#include "tests/viewer/sample_publications.h"
#include "viewer/viewer_config.h"
#include "strings/viewer_texts.h"

using namespace ql;
using namespace ql::viewer;
using ql::test::Member;

namespace {

std::string str(const QString& s) { return s.toStdString(); }

QByteArray bytesOf(const MemoryStream& m)
{
    return QByteArray(reinterpret_cast<const char*>(m.bytes().data()), static_cast<qsizetype>(m.bytes().size()));
}

QByteArray serve(MemberIndex& index, const QString& request)
{
    const std::string name = index.memberForName(request);
    if (name.empty()) return "<none>";
    MemoryStream out;
    index.expand(name, out);
    return bytesOf(out);
}

} // namespace

// Each case checks that lookupKey keeps only the text after the last '/', '\\' or drive colon and
// lower-cases it. A name that ends in a separator, like "dir/", therefore gives an empty key.
TEST(ViewerNames, NombreCutsFoldersAndLowerCasesAsciiOnly)
{
    const struct {
        const char* in;
        const char16_t* out;
    } cases[] = {
        {"Images/Logo.GIF", u"logo.gif"},
        {"a\\b\\Page.HTM", u"page.htm"},
        {"c:Page.htm", u"page.htm"},
        {"z:\\pub\\sub/Mixed\\X.Htm", u"x.htm"},
        {"http://host/dir/Index.html", u"index.html"},
        {"plain.htm", u"plain.htm"},
        {"", u""},
        {"dir/", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(lookupKey(QString::fromUtf8(c.in)), QString::fromUtf16(c.out)) << c.in;
    // Letters outside A-Z keep their form; each cut keeps at most 255 characters.
    EXPECT_EQ(lookupKey(QStringLiteral("\u00C9T\u00C9.HTM")), QStringLiteral("\u00C9t\u00C9.htm"));
    EXPECT_EQ(lookupKey(QString(300, u'A')), QString(255, u'a'));
}

// memberFileNamePart and safeBareName both strip the folders from a stored member name.
// safeBareName also gives an empty string for a name that ends in '..' or in a separator, so
// nothing outside the target folder can be named.
TEST(ViewerNames, BareNamesCannotLeaveTheFolder)
{
    EXPECT_EQ(memberFileNamePart("\\pub\\img\\a.gif"), "a.gif");
    EXPECT_EQ(memberFileNamePart("c:a.gif"), "a.gif");
    EXPECT_EQ(safeBareName("\\pub\\img\\a.gif"), "a.gif");
    // Mixed '/' and '\\' separators with '..' parts still reduce to the last part, "evil.ttf", so
    // the name cannot climb out of a folder.
    EXPECT_EQ(safeBareName("\\pub\\x/../../evil.ttf"), "evil.ttf");
    EXPECT_EQ(safeBareName("\\pub\\.."), "");
    EXPECT_EQ(safeBareName("\\pub\\"), "");
    EXPECT_EQ(fileNamePart(QStringLiteral("\\pub\\guide\\index.htm")), QStringLiteral("index.htm"));
}

// The fixture writes one archive and opens it in a MemberIndex that each test shares. The archive
// has a scrambled config, the same page name in two folders, an image stored with capitals, fonts
// with lower- and upper-case extensions, and the three special .ttt members.
class IndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = str(dir.filePath(QStringLiteral("pub.htz")));
        test::writeArchive(path, {
            {"config.ttt", test::scrambledConfig(test::defaultOptionLines())},
            {"\\pub\\index.htm", "<html>home</html>"},
            {"\\pub\\images\\logo.gif", "GIF89a-logo", 0},
            {"\\pub\\a\\page.htm", "first page"},
            {"\\pub\\b\\page.htm", "second page"},
            {"\\pub\\Capital.gif", "never found", 0},
            {"\\pub\\fonts\\face.ttf", "font bytes", 0},
            {"\\pub\\SHOUT.TTF", "upper-case font name", 0},
            {"index.ttt", "index bytes"},
            {"indexPal.ttt", "alpha\r\nbeta\r\n"},
        });
        // The index is opened after the archive is written, so it lists the members as they now
        // stand.
        index.open(path);
    }
    qltest::QtTempDir dir;
    std::string path;
    MemberIndex index;
};

// Each request goes through the same reduction as lookupKey, so only its bare, lower-cased name
// can match a member.
TEST_F(IndexTest, RequestsResolveToTheFirstMatchingMember)
{
    const struct {
        const char* request;
        const char* content;
    } cases[] = {
        {"Images/Logo.GIF", "GIF89a-logo"},
        {"index.htm", "<html>home</html>"},
        {"page.htm", "first page"},             // stored twice: first in archive order
        {"b/page.htm", "first page"},           // the folder of the request plays no part
        {"Capital.gif", "<none>"},              // stored with capitals: the lower-cased key never matches
        {"capital.gif", "<none>"},
        {"config.ttt", "<none>"},               // special members are not served
        {"index.ttt", "<none>"},
        {"indexPal.ttt", "<none>"},
        {"face.ttf", "<none>"},                 // fonts are not served
        {"shout.ttf", "<none>"},                // key is lower case, stored name is not
        {"missing.htm", "<none>"},
    };
    for (const auto& c : cases) EXPECT_EQ(serve(index, QString::fromUtf8(c.request)), QByteArray(c.content)) << c.request;

    // ".TTF" in capitals is not a font: it stays in the served list.
    const auto& served = index.servedNames();
    // The served list keeps archive order. It leaves out config.ttt, index.ttt, indexPal.ttt and
    // the lower-case face.ttf, but keeps SHOUT.TTF.
    EXPECT_EQ(std::vector<std::string>(served.begin(), served.end()),
              (std::vector<std::string>{"\\pub\\index.htm", "\\pub\\images\\logo.gif", "\\pub\\a\\page.htm",
                                        "\\pub\\b\\page.htm", "\\pub\\Capital.gif", "\\pub\\SHOUT.TTF"}));
}

// For every served name, the index's expand must give the same bytes as a fresh full scan with the
// publication key. So the positions the index records must lead exactly to each member's data.
TEST_F(IndexTest, ServingBySeekGivesWhatAScanGives)
{
    Archive scan;
    scan.key = kPublicationKey;
    for (const std::string& name : index.servedNames()) {
        MemoryStream bySeek, byScan;
        index.expand(name, bySeek);
        scan.expandToStream(path, byScan, name);
        EXPECT_EQ(bySeek.bytes(), byScan.bytes()) << name;
    }
}

// The archive is rewritten under the same path without reopening the index. The expected new
// content shows that the index notices the change and lists the members again, instead of seeking
// to old offsets.
TEST_F(IndexTest, RewrittenArchiveIsListedAgain)
{
    // The extra member comes first, so index.htm no longer starts where it did.
    test::writeArchive(path, {
        {"\\pub\\new\\extra.htm", "an extra page that moves every offset"},
        {"\\pub\\index.htm", "<html>new home</html>"},
    });
    EXPECT_EQ(serve(index, QStringLiteral("index.htm")), QByteArray("<html>new home</html>"));
}

// expandToFolder returns the full path it wrote, which is the folder joined with the member's bare
// name.
TEST_F(IndexTest, MemberExpandsIntoAFolderUnderItsBareName)
{
    qltest::QtTempDir out;
    const std::string written = index.expandToFolder("\\pub\\images\\logo.gif", str(out.path()));
    EXPECT_EQ(written, str(out.filePath(QStringLiteral("logo.gif"))));
    QFile f(QString::fromStdString(written));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("GIF89a-logo"));
}

// The member name's '/../..' would point two levels above a/b, which is the temp folder itself.
// The expected result keeps only "escaped.wav" inside a/b and writes nothing in the temp root.
TEST(ViewerIndex, HostileMemberNameIsWrittenInsideTheFolder)
{
    qltest::QtTempDir dir;
    const std::string path = str(dir.filePath(QStringLiteral("evil.htz")));
    test::writeArchive(path, {{"\\pub\\x/../../escaped.wav", "RIFF", 0}});
    MemberIndex index;
    index.open(path);
    QDir(dir.path()).mkpath(QStringLiteral("a/b"));
    const std::string folder = str(dir.filePath(QStringLiteral("a/b")));
    EXPECT_EQ(index.expandToFolder("\\pub\\x/../../escaped.wav", folder), folder + "/escaped.wav");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escaped.wav"))));
}

TEST(ViewerIndex, DamagedArchivesGiveErrorsNotCrashes)
{
    qltest::QtTempDir dir;
    const std::string path = str(dir.filePath(QStringLiteral("pub.htz")));
    QByteArray big;
    // About 4000 lines make the first member large, so the flipped range of bytes 200 to 259 lies
    // within it and not within "other.htm".
    for (int i = 0; i < 4000; ++i) big += "line " + QByteArray::number(i) + " of a page\n";
    test::writeArchive(path, {{"\\pub\\index.htm", big}, {"\\pub\\other.htm", "other"}});
    MemberIndex index;
    index.open(path);

    // Flip bytes inside the first member's coded data: its expansion fails, the other still serves.
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray all = f.readAll();
        for (int i = 200; i < 260; ++i) all[i] = static_cast<char>(all[i] ^ 0x5A);
        f.seek(0);
        f.write(all);
    }
    // The index is reopened after the damage. Listing still succeeds, and the damage shows only
    // when that member is expanded, which throws ArchiveError instead of giving wrong bytes.
    index.open(path);
    MemoryStream out;
    EXPECT_THROW(index.expand(index.memberForName(QStringLiteral("index.htm")), out), ArchiveError);
    EXPECT_EQ(serve(index, QStringLiteral("other.htm")), QByteArray("other"));

    // Not an archive at all, and a missing file.
    const std::string junk = str(dir.filePath(QStringLiteral("junk.htz")));
    {
        QFile f(QString::fromStdString(junk));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("this is not an archive, just text. ").repeated(4));
    }
    // A file that is not an archive makes open throw and leaves the served list empty, not holding
    // pub.htz's earlier names.
    EXPECT_THROW(index.open(junk), ArchiveError);
    EXPECT_TRUE(index.servedNames().empty());
    EXPECT_THROW(index.open(str(dir.filePath(QStringLiteral("missing.htz")))), ArchiveError);
}

// singlePublicationIn returns a path only when exactly one .htz file, in any letter case, is in
// the folder. No such file, two of them, or an extra extension after ".htz" all give an empty
// string.
TEST(ViewerDiscovery, OnlyASinglePublicationBesideTheProgramIsChosen)
{
    const struct {
        std::vector<const char*> files;
        const char* chosen;
    } cases[] = {
        {{}, ""},
        {{"book.htz"}, "book.htz"},
        {{"BOOK.HTZ", "readme.txt"}, "BOOK.HTZ"},
        {{"a.htz", "b.htz"}, ""},
        {{"book.htz.bak"}, ""},
    };
    for (const auto& c : cases) {
        qltest::QtTempDir dir;
        for (const char* f : c.files) {
            QFile file(dir.filePath(QString::fromUtf8(f)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const QString expected = *c.chosen ? dir.filePath(QString::fromUtf8(c.chosen)) : QString();
        EXPECT_EQ(singlePublicationIn(dir.path()), expected) << c.files.size();
    }
    qltest::QtTempDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("folder.htz"));
    // A folder whose name ends in ".htz" is not counted as a publication.
    EXPECT_EQ(singlePublicationIn(dir.path()), QString());
}

// With no arguments, the only publication in the program folder is chosen. A single argument names
// the file. Adding "QL" as a second argument moves the dialog's first folder to that file's
// folder. A third argument puts the dialog folder back to the program folder.
TEST(ViewerDiscovery, CommandLineChoosesFileAndDialogFolder)
{
    qltest::QtTempDir dir, other;
    QFile(dir.filePath(QStringLiteral("only.htz"))).open(QIODevice::WriteOnly);
    const QString pub = other.filePath(QStringLiteral("pub.htz"));
    QFile(pub).open(QIODevice::WriteOnly);

    StartupChoice none = decideStartup({}, dir.path());
    EXPECT_EQ(none.fileName, dir.filePath(QStringLiteral("only.htz")));
    EXPECT_EQ(none.initialFolder, dir.path());

    StartupChoice one = decideStartup({pub}, dir.path());
    EXPECT_EQ(one.fileName, pub);
    EXPECT_EQ(one.initialFolder, dir.path());

    StartupChoice two = decideStartup({pub, QStringLiteral("QL")}, dir.path());
    EXPECT_EQ(two.fileName, pub);
    EXPECT_EQ(two.initialFolder, other.path());
    EXPECT_TRUE(canOpenDirectly(two.fileName));

    StartupChoice three = decideStartup({pub, QStringLiteral("QL"), QStringLiteral("x")}, dir.path());
    EXPECT_EQ(three.initialFolder, dir.path());

    // canOpenDirectly refuses a missing file, a path that names a folder, and an empty string.
    EXPECT_FALSE(canOpenDirectly(other.filePath(QStringLiteral("missing.htz"))));
    EXPECT_FALSE(canOpenDirectly(other.path() + QStringLiteral("/")));
    EXPECT_FALSE(canOpenDirectly(QString()));
}

// The test overrides chosen keys on top of defaultOptionLines. The keys it leaves alone show the
// defaults readViewerOptions gives: black text, a white background, the buttons on, home at
// \pub\index.htm and the full search.
TEST(ViewerOptions, ReadsEveryKeyTheViewerUses)
{
    const auto lines = test::defaultOptionLines({{"TITLE", "Guide"}, {"LANGUAGE", "SP"}, {"FONTSIZE", "14"},
                                                 {"LINKCOLOR", "$00FF0000"}, {"BLIND", "ON"}, {"STATUS", "OFF"},
                                                 {"FIND_EXCLUSION", "a.htm\nsub\\b.htm"}});
    const ViewerOptions o = readViewerOptions(OptionLines(lines.begin(), lines.end()), true);
    EXPECT_EQ(o.title, QStringLiteral("Guide"));
    EXPECT_EQ(o.language, 1); // "SP"
    EXPECT_EQ(o.fontSize, 14u);
    // A colour written as '$' followed by hex digits is read as that hex number, so "$00FF0000"
    // gives 0x00FF0000.
    EXPECT_EQ(o.linkColor, 0x00FF0000u);
    EXPECT_EQ(o.fontColor, 0u);           // clBlack
    EXPECT_EQ(o.backColor, 0x00FFFFFFu);  // clWhite
    EXPECT_TRUE(o.blind);
    EXPECT_FALSE(o.statusBar);
    EXPECT_TRUE(o.openButton && o.printButton && o.copyButton && o.showUrl);
    // The exclusion value is split at each newline. Each entry is kept as written, backslashes
    // included.
    EXPECT_EQ(o.findExclusions, (QStringList{QStringLiteral("a.htm"), QStringLiteral("sub\\b.htm")}));
    EXPECT_EQ(o.home, QStringLiteral("\\pub\\index.htm"));
    EXPECT_EQ(o.search, SearchMode::Full);

    // Without a keyword index the search mode falls back to the full-text scan.
    const auto kw = test::defaultOptionLines({{"SEARCH", "KEYWORD"}});
    // The second argument tells whether a keyword index is present. KEYWORD holds only when it is
    // true.
    EXPECT_EQ(readViewerOptions(OptionLines(kw.begin(), kw.end()), true).search, SearchMode::Keyword);
    EXPECT_EQ(readViewerOptions(OptionLines(kw.begin(), kw.end()), false).search, SearchMode::Full);
    // No exclusion heading: an empty list. Switches other than exactly "ON" are off.
    const auto plain = test::defaultOptionLines({{"OPENBUT", "on"}});
    const ViewerOptions p = readViewerOptions(OptionLines(plain.begin(), plain.end()), false);
    EXPECT_TRUE(p.findExclusions.isEmpty());
    EXPECT_FALSE(p.openButton);
}

// Each single override must make readViewerOptions throw OptionError rather than fall back to a
// default value.
TEST(ViewerOptions, UnusableSizeOrColourIsAnError)
{
    const std::vector<std::pair<QByteArray, QByteArray>> bad[] = {
        {{"FONTSIZE", "twelve"}}, {{"FONTSIZE", "<absent>"}}, {{"BACKCOLOR", "clNoSuchColour"}}, {{"FONTCOLOR", ""}},
    };
    for (const auto& o : bad) {
        const auto lines = test::defaultOptionLines(o);
        EXPECT_THROW(readViewerOptions(OptionLines(lines.begin(), lines.end()), false), OptionError)
            << o.front().first.toStdString();
    }
}

// The text is scrambled and read back through readConfigLines. "Arial" has no CRLF after it, and
// the expected value shows its last byte is not dropped as though it ended a line.
TEST(ViewerOptions, ConfigWhoseLastLineHasNoLineEndKeepsItsLastByte)
{
    QByteArray text = "[TITLE]\r\nGuide\r\n[FONTNAME]\r\nArial";
    scrambleConfig(text);
    const OptionLines lines = readConfigLines(text);
    EXPECT_EQ(optionValue(lines, "FONTNAME"), QByteArray("Arial"));
    EXPECT_EQ(optionValue(lines, "TITLE"), QByteArray("Guide"));
}

TEST(ViewerFonts, FontIsInstalledOnceUnderItsBareName)
{
    qltest::QtTempDir dir, fontDir;
    const std::string path = str(dir.filePath(QStringLiteral("pub.htz")));
    // The font starts with the same four-byte signature the next test gives its fonts. The
    // callback counts its calls and accepts only these exact bytes.
    const QByteArray font = QByteArray("\0\1\0\0", 4) + "font bytes";
    test::writePublication(path, {{"\\pub\\fonts\\my.face.ttf", font, 0}, {"\\pub\\index.htm", "home"}});
    int registered = 0;
    FontInstaller fonts(fontDir.filePath(QStringLiteral("fonts")), [&](const QByteArray& bytes) {
        ++registered;
        return bytes == font;
    });
    MemberIndex index;
    LoadedPublication first = loadPublication(index, path, fonts);
    EXPECT_EQ(first.fonts, std::vector<std::string>{"\\pub\\fonts\\my.face.ttf"});
    EXPECT_TRUE(first.fontMessages.isEmpty());
    EXPECT_EQ(registered, 1);
    // The font is written under its bare name in the installer's folder, and the dot inside
    // "my.face" is kept.
    QFile f(fontDir.filePath(QStringLiteral("fonts/my.face.ttf")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), font);

    // Opened again: the file exists, nothing is expanded or registered.
    loadPublication(index, path, fonts);
    // The second load finds my.face.ttf already in the font folder, so the counter stays at 1.
    EXPECT_EQ(registered, 1);

    // A registration failure is reported with its fixed text; the publication still loads.
    qltest::QtTempDir otherFonts;
    // A fresh folder is used so the file already in fontDir cannot make this font count as
    // installed. Each failed registration must add the fixed message and must not stop loading.
    FontInstaller failing(otherFonts.path(), [](const QByteArray&) { return false; });
    LoadedPublication again = loadPublication(index, path, failing);
    EXPECT_EQ(again.fontMessages, QStringList{QStringLiteral("Error AddFontResource")});
    EXPECT_EQ(index.memberForName(QStringLiteral("index.htm")), "\\pub\\index.htm");
    EXPECT_TRUE(QDir(otherFonts.path()).entryList(QDir::Files).isEmpty()); // nothing left behind
}

// Only real fonts of a bounded size are registered and installed; whatever is refused leaves no
// file in the font folder.
TEST(ViewerFonts, OnlyRealFontsOfBoundedSizeAreInstalled)
{
    qltest::QtTempDir dir, fontDir;
    const std::string path = str(dir.filePath(QStringLiteral("pub.htz")));
    const QByteArray signature("\0\1\0\0", 4);
    std::vector<test::Member> members = {{"\\f\\junk.ttf", QByteArray(1000, 'j'), 0},
                                         {"\\f\\refused.ttf", signature + "refused", 0},
                                         {"\\f\\huge.ttf", signature + "huge", 0}};
    for (int i = 0; i < 6; ++i) // each claims 19 MB: the sixth passes the publication's 100 MB
        members.push_back({"\\f\\big" + std::to_string(i) + ".ttf", signature + "big", 0});
    test::writePublication(path, members);
    // Claimed original sizes, written into the member headers by hand.
    {
        Archive a;
        a.key = kPublicationKey;
        MemberList list;
        a.readContents(path, list);
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        for (const auto& [name, info] : list) {
            // "huge" claims one byte more than kMaxFontBytes. Each "big" font claims 19 × 1024 ×
            // 1024 = 19,922,944 bytes. Five of them make 95 MB, and the sixth would reach 114 MB.
            // Any other member is skipped with -1.
            const std::int64_t claim = name == "\\f\\huge.ttf" ? kMaxFontBytes + 1
                                     : name.rfind("\\f\\big", 0) == 0 ? 19LL * 1024 * 1024 : -1;
            if (claim < 0) continue;
            char field[4];
            // The claim is written as four little-endian bytes, lowest byte first, over the header
            // field at headerPosition + 8.
            for (int k = 0; k < 4; ++k) field[k] = static_cast<char>(claim >> (8 * k));
            f.seek(info.headerPosition + 8);
            f.write(field, 4);
        }
    }
    FontInstaller fonts(fontDir.path(), [](const QByteArray& bytes) { return !bytes.endsWith("refused"); });
    MemberIndex index;
    const LoadedPublication p = loadPublication(index, path, fonts);
    // junk lacks the signature, refused fails the callback, huge passes kMaxFontBytes and big5
    // passes the total. Each gives one message, and only big0 to big4 are written.
    EXPECT_EQ(p.fontMessages.size(), 4); // junk, refused, huge, the sixth big one
    QStringList installed = QDir(fontDir.path()).entryList(QDir::Files);
    installed.sort();
    EXPECT_EQ(installed, (QStringList{"big0.ttf", "big1.ttf", "big2.ttf", "big3.ttf", "big4.ttf"}));
}

TEST(ViewerLoad, KeepsKeywordIndexAndOptions)
{
    qltest::QtTempDir dir, fontDir;
    const std::string path = str(dir.filePath(QStringLiteral("pub.htz")));
    // The title is given as the Windows-1252 byte for é, not as UTF-8, so the read must turn it
    // into U+00E9.
    test::writePublication(path, {{"\\pub\\index.htm", "home"}, {"index.ttt", "INDEXDATA"}, {"indexPal.ttt", "alpha\r\nbeta\r\n"}},
                           {{"SEARCH", "KEYWORD"}, {"TITLE", "Caf\xE9"}});
    FontInstaller fonts(fontDir.path(), [](const QByteArray&) { return true; });
    MemberIndex index;
    const LoadedPublication p = loadPublication(index, path, fonts);
    // The index.ttt bytes are kept as they are, while indexPal.ttt is split into lines with the
    // CRLF removed.
    EXPECT_EQ(p.index, QByteArray("INDEXDATA"));
    EXPECT_EQ(p.keywords, (OptionLines{"alpha", "beta"}));
    EXPECT_EQ(p.options.search, SearchMode::Keyword);
    EXPECT_EQ(p.options.title, QStringLiteral("Caf\u00E9")); // typed texts are Windows-1252 in the file

    // No config.ttt: an archive error, and nothing stays listed.
    const std::string bare = str(dir.filePath(QStringLiteral("bare.htz")));
    // The archive is written without a config, unlike writePublication, which supplies one.
    test::writeArchive(bare, {{"\\pub\\index.htm", "home"}});
    EXPECT_THROW(loadPublication(index, bare, fonts), ArchiveError);
    EXPECT_TRUE(index.servedNames().empty());
}

// viewerText looks up a text by id and language code. Codes match only in exact case, so "sp",
// "FR" and the empty code fall back to English. Some ids have an empty copy in a language.
TEST(ViewerTexts, LanguageChoosesTheCopyOfEachText)
{
    const struct {
        int id;
        const char* language;
        const char16_t* text;
    } cases[] = {
        {8, "EN", u"&File"},         {8, "SP", u"Archivo"},  {8, "DU", u"&Bestand"},
        {8, "FR", u"&File"},         {8, "", u"&File"},      {8, "sp", u"&File"},
        {3, "SP", u"No se encontraron m\u00E1s ocurrencias de \""},
        {40, "EN", u"Go Back to previous page  (right click for go back into the frame)"},
        {101, "DU", u""},            {102, "DU", u""},       {103, "EN", u""},
        {2, "EN", u"You want print "},
        {15, "DU", u"&Kopi\u00EBren"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(viewerText(c.id, QString::fromLatin1(c.language)), QString::fromUtf16(c.text))
            << c.id << " " << c.language;
    // The single-argument form gives id 1008 the same text as id 8 in SP, and gives an empty
    // string for id 7.
    EXPECT_EQ(viewerText(1008), QStringLiteral("Archivo"));
    EXPECT_EQ(viewerText(7), QString());
}

TEST(ViewerFonts, DamagedFontLeavesNoPartFileBehind)
{
    // A truncated font file left in the font folder would count as installed for ever after.
    qltest::QtTempDir dir, fontDir;
    const std::string path = str(dir.filePath(QStringLiteral("pub.htz")));
    QByteArray font;
    // 5000 numbered lines make the font member large enough that bytes near the end of the file
    // fall inside its data.
    for (int i = 0; i < 5000; ++i) font += "glyph table entry " + QByteArray::number(i) + "\n";
    test::writePublication(path, {{"\\pub\\index.htm", "home"}, {"\\pub\\face.ttf", font, 2}});
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // 200 bytes are flipped, starting 300 bytes before the end of the file, so expanding the
        // font throws during loading.
        f.seek(f.size() - 300);
        QByteArray tail = f.read(200);
        for (char& c : tail) c = static_cast<char>(c ^ 0x6C);
        f.seek(f.size() - 300);
        f.write(tail);
    }
    FontInstaller fonts(fontDir.path(), [](const QByteArray&) { return true; });
    MemberIndex index;
    EXPECT_THROW(loadPublication(index, path, fonts), ArchiveError);
    // face.ttf must not exist afterwards. If it did, the next load would take this damaged font as
    // already installed and skip it.
    EXPECT_FALSE(QFile::exists(fontDir.filePath(QStringLiteral("face.ttf"))));
}
