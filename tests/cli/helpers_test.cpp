// The command line parser and the text helpers of the archive commands.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/command.h"
#include "cli/output.h"

namespace ql::cli {
namespace {

// --json is a flag with no value, while -C and --method take one; the cases below show that split,
// since "--json=yes" is refused and "-C out" is accepted.
Command sampleCommand() {
    return {"sample", "a sample", "Usage: sample\n", {{"--json", false}, {"-C", true}, {"--method", true}}, nullptr};
}

// Covers a value attached as "-Cout", a value that itself starts with a dash, "--" ending option
// parsing so later dashes stay positional, and a lone "-" taken as an ordinary positional.
TEST(ArgumentParser, OptionsMayStandAnywhere) {
    const Command c = sampleCommand();
    struct Case {
        std::vector<std::string> argv;
        std::vector<std::string> positional;
        std::string dir;
    } cases[] = {
        {{"-C", "out", "a.htz", "m1"}, {"a.htz", "m1"}, "out"},
        {{"a.htz", "-C", "out", "m1"}, {"a.htz", "m1"}, "out"},
        {{"a.htz", "m1", "-Cout"}, {"a.htz", "m1"}, "out"},
        {{"a.htz", "--json", "m1", "-C", "-dash-dir"}, {"a.htz", "m1"}, "-dash-dir"},
        {{"a.htz", "--", "-C", "x"}, {"a.htz", "-C", "x"}, ""},
        {{"-", "a.htz"}, {"-", "a.htz"}, ""},
    };
    for (const auto& tc : cases) {
        const Args args = parseArguments(c, tc.argv);
        EXPECT_EQ(args.positional, tc.positional) << tc.argv[0];
        // value() returns an empty optional when -C was never given, so those cases compare
        // against "".
        EXPECT_EQ(args.value("-C").value_or(""), tc.dir) << tc.argv[0];
    }
}

TEST(ArgumentParser, ValuesKeysAndMethods) {
    const Command c = sampleCommand();
    // sampleCommand never lists --key, yet it parses, so --key is accepted by every command; with
    // no --key, key() returns this fixed default.
    EXPECT_EQ(parseArguments(c, {"x"}).key(), 51736284);
    EXPECT_EQ(parseArguments(c, {"--key", "0"}).key(), 0);
    EXPECT_EQ(parseArguments(c, {"--key=-5", "x"}).key(), -5);
    // 2147483647 is the largest accepted key; 2147483648 and -2147483649 further down are refused,
    // so the key must fit a signed 32-bit int.
    EXPECT_EQ(parseArguments(c, {"--key", "2147483647"}).key(), 2147483647);
    EXPECT_EQ(parseArguments(c, {"--key", "1", "--key", "7"}).key(), 7); // the last one counts
    // With method(2), an absent option gives 2; "3" is refused below.
    EXPECT_EQ(parseArguments(c, {"--method=1"}).method(2), 1);
    EXPECT_EQ(parseArguments(c, {}).method(2), 2);
    EXPECT_TRUE(parseArguments(c, {"a", "--json"}).has("--json"));
}

TEST(ArgumentParser, UsageErrors) {
    const Command c = sampleCommand();
    // In order: an unknown long option, an unknown short option, -C with nothing after it,
    // --method with no value, and a value given to a flag.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"}, {"-x"}, {"a", "-C"}, {"--method"}, {"--json=yes"},
    };
    for (const auto& argv : bad) EXPECT_THROW(parseArguments(c, argv), UsageError) << argv[0];
    // Only plain decimal is accepted: a trailing letter, an empty string and a hex prefix all
    // throw.
    for (const char* key : {"2147483648", "-2147483649", "12x", "", "0x10"})
        EXPECT_THROW(parseArguments(c, {"--key", key}).key(), UsageError) << key;
    // Names and leading zeros are refused as well as values out of range.
    for (const char* method : {"3", "-1", "lzh", "02"})
        EXPECT_THROW(parseArguments(c, {"--method", method}).method(2), UsageError) << method;
    Args args;
    args.positional = {"a", "b", "c"};
    // Three positionals fail a range of 1 to 2 and a range of 4 to 5, and pass exactly 3 to 3.
    EXPECT_THROW(requirePositional(args, 1, 2), UsageError);
    EXPECT_THROW(requirePositional(args, 4, 5), UsageError);
    EXPECT_NO_THROW(requirePositional(args, 3, 3));
}

TEST(Output, JsonStringsAreValidUtf8WithEscapes) {
    struct Case {
        std::string bytes;
        std::string json;
    } cases[] = {
        {"\\pub\\index.htm", "\"\\\\pub\\\\index.htm\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {std::string("a\0b\x01\x1f\x7f\n", 7), "\"a\\u0000b\\u0001\\u001f\\u007f\\n\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},                 // valid UTF-8 is kept as is
        {"caf\xE9", "\"caf\xC3\xA9\""},                     // Latin-1 e acute
        {"\x80\x99", "\"\xE2\x82\xAC\xE2\x84\xA2\""},       // euro sign and trade mark
        {"\x81", "\"\xC2\x81\""},                           // unassigned: kept as U+0081
        {"\xC3\xA9\xE9", "\"\xC3\x83\xC2\xA9\xC3\xA9\""},   // not UTF-8 as a whole: every byte read as 1252
        {"\xED\xA0\x80", "\"\xC3\xAD\xC2\xA0\xE2\x82\xAC\""}, // an encoded surrogate is not UTF-8
        {"\xC0\xAF", "\"\xC3\x80\xC2\xAF\""},               // overlong form
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(jsonString(tc.bytes), tc.json) << tc.bytes;
        // Whichever path is taken, the output must itself be valid UTF-8.
        EXPECT_TRUE(isValidUtf8(jsonString(tc.bytes)));
    }
}

TEST(Output, DosDateTimes) {
    // A zero timestamp prints as a dash instead of a date.
    EXPECT_EQ(formatDosDateTime(0), "-");
    // 2024-02-29 13:45:58: date (44 << 9) | (2 << 5) | 29, time (13 << 11) | (45 << 5) | 29
    const std::uint32_t dos = ((44u << 9 | 2u << 5 | 29u) << 16) | (13u << 11 | 45u << 5 | 29u);
    // The DOS date counts years from 1980 and the time keeps seconds in two-second units, so 44
    // becomes 2024 and 29 becomes 58.
    EXPECT_EQ(formatDosDateTime(dos), "2024-02-29 13:45:58");
}

TEST(Output, ExtractedNamesStayInsideTheFolder) {
    using V = std::vector<std::string>;
    struct Case {
        std::string name;
        V parts;
    } cases[] = {
        {"page.htm", {"page.htm"}},
        {"\\pub\\img\\a.gif", {"pub", "img", "a.gif"}},
        {"c:\\pub\\page.htm", {"pub", "page.htm"}},
        {"z:page.htm", {"page.htm"}},
        {"..\\..\\etc\\passwd", {"etc", "passwd"}},
        {"a\\..\\..\\b", {"b"}},
        {"a/./b//c", {"a", "b", "c"}},
        {"/etc/passwd", {"etc", "passwd"}},
        {std::string("a\0/b", 4), {"a_", "b"}},
        {"\\", {}},
        {"..", {}},
        {"", {}},
    };
    // Both slash kinds split names, and a drive prefix, leading separators, "." and empty parts
    // are dropped. A ".." removes the part before it or is dropped when none is left, so
    // "a\..\..\b" keeps only "b". A NUL byte becomes '_'.
    for (const auto& tc : cases) EXPECT_EQ(safeRelativeParts(tc.name), tc.parts) << tc.name;
}

} // namespace
} // namespace ql::cli
