/*
 * Tests for the publication options format and its helpers. writeOptions turns PublicationOptions
 * into bracketed key lines, each followed by its value, with [FILES] last. readOptions reads such
 * lines back into an options object, returns the home page separately and reports where the tree
 * lines start and the first value it could not parse. The rest covers colour texts, key lookup,
 * config scrambling, line splitting and Windows-1252 conversion, each checked by exact expected
 * bytes.
 */
#include "publication/colors.h"
#include "publication/options.h"
#include "publication/scrambling.h"
#include "publication/text.h"

#include <gtest/gtest.h>

#include <QByteArray>

using namespace ql;

namespace {

// Converts through Latin-1 so the lines can be compared with string literals.
QStringList toStrings(const OptionLines& l) {
    QStringList s;
    for (const auto& b : l) s.append(QString::fromLatin1(b));
    return s;
}

} // namespace

TEST(Options, NewProjectWritesEveryKeyInOrderWithDefaults) {
    PublicationOptions o;
    o.publicationDir = "z:\\books\\guide\\";
    // The home path goes into [HOME]. With defaults, every key is written in this fixed order and
    // nothing follows [FILES].
    const OptionLines l = writeOptions(o, "\\books\\guide\\index.htm");
    const QStringList expected = {
        "[DIR]", "z:\\books\\guide\\", "[OPENBUT]", "ON", "[PRINTBUT]", "ON", "[COPYBTN]", "ON",
        "[SHOWURL]", "ON", "[STATUS]", "ON", "[VGA]", "OFF", "[BLIND]", "OFF", "[TITLE]", "",
        "[WELCOME]", "Welcome to QLViewer 2.0", "[GROUP]", "", "[ICON]", "", "[PATH]", "",
        "[SPEECH]", "", "[LANGUAGE]", "EN", "[COPY_FILES]", "VIEWER", "[SEARCH]", "FULL",
        "[SEARCHMETHOD]", "T", "[FONTCOLOR]", "clBtnText", "[LINKCOLOR]", "clBlue",
        "[BACKCOLOR]", "clBtnFace", "[FONTSIZE]", "$0000000C", "[FONTNAME]", "Times New Roman",
        "[HOME]", "\\books\\guide\\index.htm", "[ENCRYPT]", "1", "[FILES]"};
    EXPECT_EQ(toStrings(l), expected);
}

TEST(Options, ExclusionListAndLogoOnlyWhenPresent) {
    PublicationOptions o;
    o.publicationDir = "z:\\p\\";
    o.findExclusions = {"notes\\index.htm", "a.htm"};
    o.logo = "anim.gif";
    const OptionLines l = writeOptions(o, "");
    ASSERT_GE(l.size(), 6);
    // The exclusion list sits right after the [DIR] pair and [LOGO] right before [FILES]; the
    // default test shows that neither appears when empty.
    EXPECT_EQ(l[2], "[FIND_EXCLUSION]");
    EXPECT_EQ(l[3], "notes\\index.htm");
    EXPECT_EQ(l[4], "a.htm");
    EXPECT_EQ(l[5], "[OPENBUT]");
    EXPECT_EQ(l[l.size() - 3], "[LOGO]");
    EXPECT_EQ(l[l.size() - 2], "anim.gif");
    EXPECT_EQ(l.back(), "[FILES]");
}

TEST(Options, EveryValueSurvivesWriteAndRead) {
    PublicationOptions o;
    o.publicationDir = "z:\\home\\ann\\guide\\";
    o.findExclusions = {"sub\\x.htm"};
    o.openButton = false; o.printButton = false; o.copyButton = false; o.showUrl = false; o.statusBar = false;
    o.vgaSize = true; o.blind = true;
    o.title = QString::fromUtf8("Caf\u00e9 \u20ac guide");
    o.welcome = "Hi"; o.group = "G"; o.icon = "I"; o.path = "c:\\x"; o.speech = "S";
    o.language = 2;
    o.copyFiles = CopyFiles::None;
    o.search = SearchMode::Keyword;
    o.searchMethod = SearchMethod::Keywords;
    o.fontColor = 0x00C08000; o.linkColor = 0x80000008; o.backColor = 0x00FFFFFF;
    o.fontSize = 128;
    o.fontName = "Courier New";
    o.logo = "logo.gif";
    OptionLines l = writeOptions(o, "\\home\\ann\\guide\\index.htm");
    l.append("index.htm");
    l.append("\timg");
    PublicationOptions back;
    // The tree lines appended after [FILES] are not options: treeStart indexes the first of them,
    // and home comes back in the result rather than in the options.
    const OptionsReadResult r = readOptions(l, back);
    EXPECT_TRUE(r.hasFiles());
    EXPECT_FALSE(r.invalidValue);
    EXPECT_EQ(r.home, "\\home\\ann\\guide\\index.htm");
    EXPECT_EQ(back, o);
    EXPECT_EQ(toStrings(l.mid(r.treeStart)), (QStringList{"index.htm", "\timg"}));
}

TEST(Options, ColourTexts) {
    // A value that matches a name is written as that name, e.g. 128 as "clMaroon". Any other value
    // becomes "$" and eight upper-case hex digits, so 12 gives "$0000000C".
    EXPECT_EQ(colorToText(0x00C08000), "$00C08000");
    EXPECT_EQ(colorToText(0x00FF0000), "clBlue");
    EXPECT_EQ(colorToText(12), "$0000000C");
    EXPECT_EQ(colorToText(128), "clMaroon");
    EXPECT_EQ(colorToText(0x1FFFFFFF), "clNone");
    EXPECT_EQ(colorToText(0xABCDEF01), "$ABCDEF01");

    struct Case { const char* text; std::optional<std::uint32_t> value; };
    // Names match ignoring case. "$" hex, decimal and "-1" are accepted; a leading space, trailing
    // junk, "0x", a lone "$" and values above 32 bits are rejected.
    const Case cases[] = {
        {"CLBLUE", 0x00FF0000}, {"clbtnface", 0x8000000F}, {"$0000000C", 12}, {"12", 12},
        {"$80000008", 0x80000008}, {"-1", 0xFFFFFFFF}, {"green", std::nullopt},
        {"", std::nullopt}, {"$", std::nullopt}, {"12a", std::nullopt}, {"$1G", std::nullopt},
        {"4294967296", std::nullopt}, {"$100000000", std::nullopt}, {" 12", std::nullopt}, {"0x0C", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(colorFromText(QByteArray(c.text)), c.value) << c.text;

    std::size_t n = 0;
    // The table holds 42 names, each of which must round-trip in both directions.
    const ColorName* ids = colorNames(&n);
    ASSERT_EQ(n, 42u);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(colorToText(ids[i].value), QByteArray(ids[i].name));
        EXPECT_EQ(colorFromText(QByteArray(ids[i].name)), ids[i].value);
    }
}

TEST(Options, BadColourStopsTheSequenceAndKeepsEarlierValues) {
    PublicationOptions o;
    o.fontColor = 1; o.linkColor = 2; o.backColor = 3; o.fontSize = 4; o.fontName = "Old";
    OptionLines l = {"[FONTCOLOR]", "clRed", "[LINKCOLOR]", "green", "[BACKCOLOR]", "clBlue",
                     "[FONTSIZE]", "10", "[FONTNAME]", "Arial", "[FILES]"};
    // clRed is applied to fontColor, then "green" fails for LINKCOLOR and reading stops. The later
    // keys keep their old values although valid, and treeStart equals the line count, so there are
    // no tree lines.
    const OptionsReadResult r = readOptions(l, o);
    ASSERT_TRUE(r.invalidValue);
    EXPECT_STREQ(r.invalidValue->key, "LINKCOLOR");
    EXPECT_EQ(r.invalidValue->text, "green");
    EXPECT_EQ(o.fontColor, 0x000000FFu);
    EXPECT_EQ(o.linkColor, 2u);
    EXPECT_EQ(o.backColor, 3u);
    EXPECT_EQ(o.fontSize, 4u);
    EXPECT_EQ(o.fontName, "Old");
    EXPECT_EQ(r.treeStart, l.size());
}

TEST(Options, ReadingRules) {
    PublicationOptions o;
    o.language = 1;
    o.copyFiles = CopyFiles::All;
    o.search = SearchMode::Both;
    o.title = "kept?";
    // Unknown choice words leave values; absent texts empty; a title that looks like a key takes
    // part in lookup (first match wins); the exclusion list ends at a "[" line and a heading after
    // "[FILES]" is not seen.
    OptionLines l = {"[TITLE]", "[DIR]", "[DIR]", "z:\\x\\", "[LANGUAGE]", "FR", "[COPY_FILES]",
                     "all", "[SEARCH]", "full", "[OPENBUT]", "on", "[FIND_EXCLUSION]", "a.htm",
                     "[b.htm", "[FILES]", "[FIND_EXCLUSION]", "x.htm"};
    const OptionsReadResult r = readOptions(l, o);
    EXPECT_EQ(o.publicationDir, "[DIR]");
    EXPECT_EQ(o.title, "[DIR]");
    EXPECT_EQ(o.language, 1);
    EXPECT_EQ(o.copyFiles, CopyFiles::All);
    EXPECT_EQ(o.search, SearchMode::Both);
    EXPECT_FALSE(o.openButton);
    EXPECT_EQ(o.welcome, "");
    EXPECT_EQ(o.findExclusions, QStringList{"a.htm"});
    EXPECT_EQ(toStrings(l.mid(r.treeStart)), (QStringList{"[FIND_EXCLUSION]", "x.htm"}));

    OptionLines noFiles = {"[DIR]", "z:\\"};
    // Without [FILES] in the lines, hasFiles reports false.
    EXPECT_FALSE(readOptions(noFiles, o).hasFiles());
}

TEST(Options, LookupHelpers) {
    const OptionLines l = {"[A]", "ON", "[B]", "on", "[C]"};
    // Only an exact "ON" counts as on. A key on the last line has no value, and key lines match
    // case-sensitively.
    EXPECT_TRUE(optionIsOn(l, "A"));
    EXPECT_FALSE(optionIsOn(l, "B"));
    EXPECT_FALSE(optionIsOn(l, "C")); // key is the last line
    EXPECT_FALSE(optionIsOn(l, "D"));
    EXPECT_EQ(optionValue(l, "B"), "on");
    EXPECT_EQ(optionValue(l, "a"), ""); // key lines are case-sensitive
    const QStringList s = {"[A]", "ON", "[T]", "x"};
    EXPECT_TRUE(optionIsOn(s, "A"));
    EXPECT_EQ(optionValue(s, "T"), "x");
    EXPECT_EQ(optionValue(s, "X"), "");

    // Only spaces are trimmed; tabs stay.
    EXPECT_EQ(trimSpaces(QString("  a b  ")), "a b");
    EXPECT_EQ(trimSpaces(QString("    ")), "");
    EXPECT_EQ(trimSpaces(QString("\ta \t")), "\ta \t");
    EXPECT_EQ(onOffWord(true), "ON");
    EXPECT_EQ(onOffWord(false), "OFF");
}

TEST(Options, ScramblingKnownBytesAndRoundTrip) {
    QByteArray empty;
    scrambleConfig(empty);
    // Scrambling leaves an empty buffer empty, keeps the length, and is undone by
    // unscrambleConfig.
    EXPECT_TRUE(empty.isEmpty());

    QByteArray all;
    for (int b = 1; b <= 255; ++b) all.append(static_cast<char>(b));
    QByteArray s = all;
    scrambleConfig(s);
    EXPECT_EQ(s.size(), all.size());
    EXPECT_NE(s, all);
    unscrambleConfig(s);
    EXPECT_EQ(s, all);

    // Known answer: the generator's bound is 26 for these seeds.
    QByteArray text = "[DIR]\r\n";
    scrambleConfig(text);
    EXPECT_EQ(text, QByteArray("\x6B\x55\x54\x55\x61\x10\x14"));

    // End-around carry: a byte of 255 never wraps to 0.
    QByteArray ff(300, static_cast<char>(255));
    scrambleConfig(ff);
    EXPECT_FALSE(ff.contains('\0'));
}

TEST(Options, ConfigTextSplitting) {
    EXPECT_EQ(splitConfigLines("[A]\r\nON\r\n[FILES]\r\n"), (OptionLines{"[A]", "ON", "[FILES]"}));
    // Config splitting breaks on CRLF, keeps inner empty lines and makes no empty line from a
    // final CRLF. Text splitting accepts CRLF, LF and CR, and joinLines ends every line, the last
    // one too, with CRLF.
    EXPECT_EQ(splitConfigLines("a\r\n\r\nb"), (OptionLines{"a", "", "b"}));
    EXPECT_EQ(splitTextLines("a\r\nb\nc\rd"), (OptionLines{"a", "b", "c", "d"}));
    EXPECT_EQ(joinLines({"a", ""}), "a\r\n\r\n");
}

TEST(Options, AnsiConversion) {
    const QString s = QString::fromUtf8("\u00e9\u20ac\u2122x\u4e00");
    const QByteArray a = toWindows1252(s);
    // Characters outside the code page become '?', and asciiLower changes only A to Z.
    EXPECT_EQ(a, QByteArray("\xE9\x80\x99x?"));
    EXPECT_EQ(fromWindows1252(a), QString::fromUtf8("\u00e9\u20ac\u2122x?"));
    EXPECT_EQ(asciiLower(QString::fromUtf8("AbC\u00c9")), QString::fromUtf8("abc\u00c9"));
}

// Every byte the code page defines comes back as itself; the five holes read as their own code.
TEST(Options, Windows1252RoundTripsEveryDefinedByte) {
    EXPECT_EQ(fromWindows1252(QByteArray("\x9F")), QString(QChar(0x0178)));
    EXPECT_EQ(toWindows1252(QString(QChar(0x0178))), QByteArray("\x9F"));
    for (int b = 0x80; b <= 0xFF; ++b) {
        const QByteArray one(1, static_cast<char>(b));
        const QString text = fromWindows1252(one);
        ASSERT_EQ(text.size(), 1);
        const bool hole = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        if (hole) {
            EXPECT_EQ(text.at(0).unicode(), b);
            continue;
        }
        // Every defined byte below 0xA0 maps to a character above U+00FF, and every defined byte
        // maps back to itself.
        EXPECT_TRUE(b >= 0xA0 || text.at(0).unicode() > 0xFF) << "byte " << b;
        EXPECT_EQ(toWindows1252(text), one) << "byte " << b;
    }
}

TEST(Options, LineBreaksInValuesCannotInjectKeys) {
    PublicationOptions o;
    o.title = "Guide\r\n[BLIND]\r\nON";
    o.findExclusions = {"a\nb.htm"};
    OptionLines l = writeOptions(o, "");
    // Each line break in a value is written as a space, so "\r\n" becomes two spaces and [BLIND]
    // stays text inside the title. joinLines then holds exactly one LF per line.
    EXPECT_EQ(optionValue(l, "TITLE"), "Guide  [BLIND]  ON");
    EXPECT_EQ(joinLines(l).count('\n'), l.size());
    PublicationOptions back;
    readOptions(l, back);
    EXPECT_FALSE(back.blind);
    EXPECT_EQ(back.findExclusions, QStringList{"a b.htm"});
}
