/*
 * Tests for KeywordIndex, which scans page bytes for keyword meta tags that come before the body
 * and appends one tab-separated record per page to a single buffer. They also cover the static
 * keywordList and keywordGroup helpers, and readKeywordIndex and readKeywordList, which read back
 * what the writer produced. Most tests feed one page through record and compare the exact bytes of
 * the buffer.
 */
#include "publication/keyword_index.h"

#include <gtest/gtest.h>

using namespace ql;

namespace {

const QString kDir = "z:\\books\\guide\\";

// Builds a one-page index for a.htm under kDir. The result is empty when the page gives no record.
QByteArray record(const QByteArray& page, const QStringList& exclusions = {}) {
    KeywordIndex k(kDir, exclusions);
    k.addPage(page, kDir + "a.htm");
    return k.buffer();
}

} // namespace

TEST(Keywords, PageRecords) {
    struct Case { const char* name; QByteArray page; QByteArray record; };
    const QByteArray p = "z:\\books\\guide\\a.htm";
    // A tag after a body tag in any letter case is ignored; "name=keywords" and the word "content"
    // are both needed. A tag with no closing ">" gives nothing, and a "<" doubled or falling
    // within the four bytes after "<" hides the tag. Empty keywords and line breaks inside a
    // keyword are kept.
    const Case cases[] = {
        {"capitals", "<HEAD><META NAME=\"Keywords\" CONTENT=\"alpha, beta\"></HEAD><BODY>",
         p + "\talpha\tbeta"},
        {"two tags", "<meta name=keywords content=\"HTML, Tags ,Lists\"><meta name='keywords' "
                     "content='Frames'>",
         p + "\tHTML\tTags\tLists\tFrames"},
        {"after body", "<body><meta name=keywords content=x>", ""},
        {"mixed-case body", "<BoDy><meta name=keywords content=x>", ""},
        {"no content word", "<meta name=keywords value=x>", ""},
        {"description", "<meta name=description content=x>", ""},
        {"unfinished tag", "<meta name=keywords content=x", ""},
        {"ends with the tag", "<meta name=keywords content=x>", p + "\tx"},
        {"empty keyword", "<meta name=keywords content=\"a,,b\">", p + "\ta\t\tb"},
        {"two lines", "<meta name=keywords content=\"a,\r\n b\">", p + "\ta\t\r\n b"},
        {"double <", "<<meta name=keywords content=x>", ""},
        {"< inside the four bytes", "<xy<meta name=keywords content=x>", ""},
        {"page shorter than a word", "<me", ""},
        {"quotes and equals", "<meta name=keywords content= = '\"a b\"' >", p + "\ta b"},
    };
    for (const auto& c : cases) EXPECT_EQ(record(c.page), c.record) << c.name;
}

// 300 characters of content are cut to the first 255.
TEST(Keywords, ContentIsCutAt255Characters) {
    const QByteArray kw(300, 'k');
    const QByteArray r = record("<meta name=keywords content=" + kw + ">");
    EXPECT_EQ(r, "z:\\books\\guide\\a.htm\t" + QByteArray(255, 'k'));
}

// Exclusions are relative to kDir, so notes\x.htm is skipped. A page without keywords adds neither
// a record nor a separator, and records are joined by CRLF with none after the last.
TEST(Keywords, ExcludedPagesAndRecordSeparators) {
    KeywordIndex k(kDir, {"notes\\x.htm"});
    const QByteArray page = "<meta name=keywords content=w>";
    k.addPage(page, kDir + "a.htm");
    k.addPage(page, kDir + "notes\\x.htm");
    k.addPage("<p>none", kDir + "c.htm");
    k.addPage(page, kDir + "d.htm");
    EXPECT_EQ(k.buffer(), "z:\\books\\guide\\a.htm\tw\r\nz:\\books\\guide\\d.htm\tw");
}

TEST(Keywords, KeywordList) {
    struct Case { const char* name; QByteArray index; QByteArray list; };
    // keywordList writes one keyword per CRLF-terminated line, drops empty fields, merges exact
    // twins but keeps case variants, and sorts ignoring case. The last keyword is kept whole even
    // though the buffer does not end in CRLF.
    const Case cases[] = {
        {"empty fields dropped", "p\ta\t\tb", "a\r\nb\r\n"},
        {"case forms kept, exact twins merged", "p\tApple\r\nq\tapple\r\nr\tpear\tapple",
         "Apple\r\napple\r\npear\r\n"},
        {"sorted ignoring case", "p\tzeta\tAlpha\tbeta", "Alpha\r\nbeta\r\nzeta\r\n"},
        {"last keyword of the buffer kept whole", "p\ta\r\nq\tlast", "a\r\nlast\r\n"},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(KeywordIndex::keywordList(c.index), c.list) << c.name;
}

TEST(Keywords, KeywordGroup) {
    // Spaces around each keyword are trimmed and the keywords are joined with tabs.
    EXPECT_EQ(KeywordIndex::keywordGroup(" name=keywords content=\"  a  ,b , c \""), "a\tb\tc");
    EXPECT_EQ(KeywordIndex::keywordGroup(" CONTENT='x' name=keywords"), "x' name=keywords");
}

TEST(Keywords, ReadersGiveBackWhatTheWriterWrote) {
    KeywordIndex k(kDir, {});
    k.addPage("<meta name=keywords content=\"alpha, beta\"><meta name=keywords content=gamma>", kDir + "a.htm");
    k.addPage("<p>no keywords</p>", kDir + "b.htm");
    k.addPage("<meta name=keywords content=\"Beta,,delta\">", kDir + "sub\\c.htm");
    const QList<KeywordRecord> records = readKeywordIndex(k.buffer());
    // b.htm has no keywords, so only two records exist. The two tags of a.htm merge in order into
    // one record, and the empty keyword of c.htm reads back as an empty entry.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].pagePath, (kDir + "a.htm").toUtf8());
    EXPECT_EQ(records[0].keywords, (QList<QByteArray>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(records[1].pagePath, (kDir + "sub\\c.htm").toUtf8());
    EXPECT_EQ(records[1].keywords, (QList<QByteArray>{"Beta", "", "delta"}));

    EXPECT_EQ(readKeywordList(KeywordIndex::keywordList(k.buffer())),
              (QList<QByteArray>{"alpha", "beta", "Beta", "delta", "gamma"}));
    EXPECT_TRUE(readKeywordIndex("").isEmpty());
    // A record without keywords (only a damaged file holds one) keeps its path.
    EXPECT_EQ(readKeywordIndex("z:\\p.htm\r\n\r\n").size(), 1);
}
