// The archive container: round trips, header fields, checksums and the lock key, member lookup,
// header validation, the building blocks, and damaged or hostile input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <random>
#include <thread>

#include "archive/pipe.h"
#include "tests/archive/fixtures.h"

using namespace ql;
using namespace qltest;

namespace {

// Runs f and returns the what() text of an E it throws. Any other std::exception comes back as
// "wrong exception: " plus its text, and a normal return as "no exception". One EXPECT_EQ on the
// result can therefore check both the exception type and its exact message. E is caught before
// std::exception, since the broader handler listed first would take E too. Exceptions not derived
// from std::exception pass through.
template <class E>
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("wrong exception: ") + e.what();
    }
    return "no exception";
}

} // namespace

TEST(Container, RoundTripEveryMethodAndKind) {
    // lzhPays / rlePays: the member is stored coded; lzhRaw / rleRaw: coding did not pay and the
    // member is stored raw (the empty and one-byte members are neither: nothing is asserted).
    struct Kind { const char* label; Bytes data; bool lzhPays; bool rlePays; bool lzhRaw; bool rleRaw; };
    // The six kinds cover the boundaries of the container. They are the empty member, a single
    // byte, compressible text, random data that no coder shrinks, a block made only of byte 0x94,
    // and long runs that both coders shrink.
    const Kind kinds[] = {
        {"empty", {}, false, false, false, false},
        {"one byte", bytesOf("a"), false, false, false, false},
        {"text", textBytes(50000), true, false, false, false},
        {"random", randomBytes(20000), false, false, true, true},
        {"markers", Bytes(3000, 0x94), true, false, false, true},
        {"long runs", Bytes(70000, 'x'), true, true, false, false},
    };
    // Every combination of method code, key and kind is tried: 3 × 2 × 6 = 36 archives, each in
    // its own temporary folder.
    for (int code : {0, 1, 2}) {
        for (std::int32_t key : {0, kKey}) {
            for (const Kind& k : kinds) {
                SCOPED_TRACE(std::string(k.label) + " code " + std::to_string(code) + " key " + std::to_string(key));
                TempDir t;
                Archive a;
                a.key = key;
                addMember(a, t / "a.htz", k.data, code, "m");
                MemberList list;
                a.readContents(t / "a.htz", list);
                ASSERT_EQ(list.size(), 1u);
                const MemberInfo& info = list[0].second;
                EXPECT_EQ(info.originalSize, static_cast<std::int32_t>(k.data.size()));
                // The first member header always sits at offset 21, right after the archive
                // header. That header is 8 bytes of magic and method id, the 4-byte total at 8,
                // one byte at 12, and 4-byte fields at 13 and 17.
                EXPECT_EQ(info.headerPosition, 21u);
                EXPECT_EQ(info.locked, key > 0);
                EXPECT_EQ(info.fileDate, 0u);
                EXPECT_EQ(info.attributes, 0u);
                // A member counts as coded only when its method is asked for and actually pays.
                // Its checksum is then the byte sum plus the key, so a locked member's sum differs
                // from the unlocked one by exactly the key.
                const bool coded = (code == 2 && k.lzhPays) || (code == 1 && k.rlePays);
                if (coded) {
                    EXPECT_EQ(info.methodCode, code);
                    EXPECT_LT(info.storedSize, info.originalSize);
                    EXPECT_EQ(info.checksum, byteSum(k.data) + static_cast<std::uint32_t>(key));
                }
                if ((code == 2 && k.lzhRaw) || (code == 1 && k.rleRaw)) {
                    // Coding did not pay: stored raw, no sum and no key.
                    EXPECT_EQ(info.methodCode, 0);
                    EXPECT_EQ(info.storedSize, info.originalSize);
                    EXPECT_EQ(info.checksum, 0u);
                }
                // An empty member stores nothing, and its checksum reduces to the key, since the
                // sum of no bytes is 0. lastRatio() reports 100 for it.
                if (k.data.empty()) {
                    EXPECT_EQ(info.storedSize, 0);
                    EXPECT_EQ(info.checksum, static_cast<std::uint32_t>(key));
                    EXPECT_EQ(a.lastRatio(), 100);
                }
                // The file ends exactly at the end of the member (cut after a raw rewrite).
                EXPECT_EQ(readFile(t / "a.htz").size(), 21u + 25u + 1u + static_cast<std::size_t>(info.storedSize));
                // The name is asked for as "M" although stored as "m", which exercises the
                // case-insensitive lookup.
                EXPECT_EQ(expand(a, t / "a.htz", "M"), k.data);
            }
        }
    }
}

TEST(Container, HeaderBytesAndTotal) {
    TempDir t;
    Archive a = publicationArchive();
    addMember(a, t / "a.htz", textBytes(1000), 2, "config.ttt");
    addMember(a, t / "a.htz", textBytes(300), 0, "\\pub\\page.htm");
    const Bytes f = readFile(t / "a.htz");
    ASSERT_GE(f.size(), 21u);
    // The 8 leading bytes are "ZARC", 0x1A and a 3-byte method id. The id comes from the first
    // member (LZH); the later raw member does not change it.
    EXPECT_EQ(std::string(f.begin(), f.begin() + 8), std::string("ZARC\x1ALZH", 8)); // first method kept
    // The total at offset 8 is the sum of the members' original sizes: 1000 + 300 = 1300.
    EXPECT_EQ(get32(f, 8), 1300u);
    EXPECT_EQ(f[12], 1);
    EXPECT_EQ(get32(f, 13), 0u);
    EXPECT_EQ(get32(f, 17), 1u);
    // The second member's header: name length, sizes, code 0 with checksum = key.
    MemberList list;
    a.readContents(t / "a.htz", list);
    ASSERT_EQ(list.size(), 2u);
    // The offsets in the second member's header are checked from its recorded position. Byte 0 is
    // the name length: 13 for \pub\page.htm. The two sizes sit at 8 and 12, both 300 because the
    // member is raw, and the method code is at 16. For a raw member the checksum at 17 holds just
    // the key; the value 1 sits at 21 and the name starts at 25.
    const std::size_t at = list[1].second.headerPosition;
    EXPECT_EQ(f[at], 13);
    EXPECT_EQ(get32(f, at + 8), 300u);
    EXPECT_EQ(get32(f, at + 12), 300u);
    EXPECT_EQ(f[at + 16], 0);
    EXPECT_EQ(get32(f, at + 17), static_cast<std::uint32_t>(kKey));
    EXPECT_EQ(get32(f, at + 21), 1u);
    EXPECT_EQ(std::string(f.begin() + static_cast<long>(at) + 25, f.begin() + static_cast<long>(at) + 38), "\\pub\\page.htm");
}

TEST(Container, KeyRules) {
    // Written with key W, read with key R: coded members are verified, stored ones never are.
    struct Case { std::int32_t writeKey; std::int32_t readKey; int code; const char* expect; };
    // Read the table this way: any key written sets the locked flag. Reading with key 0 then fails
    // for every member, even a raw one. A wrong nonzero key fails only on coded members, whose
    // checksum folds the key in; raw members accept any nonzero key. Unlocked members read with
    // any key.
    const Case cases[] = {
        {kKey, kKey, 2, "ok"},
        {kKey, 0, 2, "File locked -- valid key required"},
        {kKey, 12345, 2, "File locked -- valid key required"},
        {kKey, 0, 0, "File locked -- valid key required"}, // locked flag alone stops key 0
        {kKey, 12345, 0, "ok"},
        {0, 0, 2, "ok"},
        {0, kKey, 2, "ok"},
        {0, kKey, 1, "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.writeKey) + "/" + std::to_string(c.readKey) + " code " + std::to_string(c.code));
        TempDir t;
        Archive w;
        w.key = c.writeKey;
        addMember(w, t / "a.htz", textBytes(5000), c.code, "p");
        Archive r;
        r.key = c.readKey;
        // got stays "ok" unless expand throws an ArchiveError. A wrong result but no exception
        // therefore shows up only in the inner EXPECT_EQ.
        std::string got = "ok";
        try {
            EXPECT_EQ(expand(r, t / "a.htz", "p"), textBytes(5000));
        } catch (const ArchiveError& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.expect);
    }
}

TEST(Container, CorruptedCodedByteIsABadChecksum) {
    for (std::int32_t key : {0, kKey}) {
        TempDir t;
        Archive a;
        a.key = key;
        addMember(a, t / "a.htz", textBytes(5000), 2, "p");
        Bytes f = readFile(t / "a.htz");
        // The member is the last thing in the file, so the byte 20 from the end lies inside its
        // LZH data. XOR with 0x5A changes that byte without changing the file's length.
        f[f.size() - 20] ^= 0x5A;
        writeFile(t / "a.htz", f);
        // Unlocked: a bad checksum. Locked: indistinguishable from a wrong key.
        if (key == 0)
            EXPECT_EQ(messageOf<BadChecksum>([&] { expand(a, t / "a.htz", "p"); }),
                      "Bad checksum during expansion -- data may be invalid");
        else
            EXPECT_THROW(expand(a, t / "a.htz", "p"), ArchiveError);
    }
}

TEST(Container, LookupIgnoresCaseAndExpandsEveryMatch) {
    TempDir t;
    Archive a = publicationArchive();
    addMember(a, t / "a.htz", bytesOf("first"), 2, "Page.htm");
    addMember(a, t / "a.htz", bytesOf("other"), 2, "x.htm");
    addMember(a, t / "a.htz", bytesOf("second"), 0, "PAGE.HTM");
    // Both case-insensitive matches are expanded in file order and concatenated: "first" +
    // "second". The unrelated x.htm in between is skipped.
    EXPECT_EQ(expand(a, t / "a.htz", "page.htm"), bytesOf("firstsecond"));
    // A name with no match yields empty output rather than an error.
    EXPECT_TRUE(expand(a, t / "a.htz", "missing").empty());
}

TEST(Container, ExpandOverwritesAtPositionWithoutEmptying) {
    TempDir t;
    Archive a = publicationArchive();
    const Bytes member = textBytes(400);
    addMember(a, t / "a.htz", member, 2, "p");
    // The destination is 1000 bytes of 0xEE. Expansion writes at the current position (0) and
    // leaves the stream's length alone. After 400 bytes the size is still 1000, the position is
    // 400, and byte 400 keeps its 0xEE.
    MemoryStream dest(Bytes(1000, 0xEE));
    dest.seek(0);
    a.expandToStream(t / "a.htz", dest, "p");
    EXPECT_EQ(dest.size(), 1000);
    EXPECT_EQ(dest.position(), 400);
    EXPECT_TRUE(std::equal(member.begin(), member.end(), dest.bytes().begin()));
    EXPECT_EQ(dest.bytes()[400], 0xEE);
}

TEST(Container, TotalBoundsTheReadingLoopButNotTheListing) {
    // Total 5 covers only the first member; the zero-sized one after it is listed, never expanded.
    ArchiveBuilder b(5);
    b.member("a", bytesOf("hello"), 5).member("b", {}, 0).member("a", bytesOf("again"), 5);
    TempDir t;
    writeFile(t / "a.htz", b.b);
    Archive a;
    MemberList list;
    a.readContents(t / "a.htz", list);
    // Listing walks past the total and shows all three headers.
    EXPECT_EQ(list.size(), 3u);
    // Expansion stops once 5 original bytes are consumed, so the second "a" ("again") is never
    // reached.
    EXPECT_EQ(expand(a, t / "a.htz", "a"), bytesOf("hello"));
    std::vector<std::string> all;
    a.setTargetPath(t.path);
    a.expandFiles(t / "a.htz", nullptr);
    struct stat st;
    // The zero-sized "b" lies beyond the total, so expandFiles creates no file for it.
    EXPECT_NE(::stat((t / "b").c_str(), &st), 0);
}

TEST(Container, HeaderValidation) {
    struct Case { const char* label; Bytes bytes; const char* message; };
    Bytes wrongMagic = ArchiveBuilder(0).member("a", bytesOf("x"), 1).b;
    wrongMagic[0] = 'Y';
    // Each bad header is built by the builder's method-id and type arguments, except the magic
    // case, which patches byte 0. Method ids are compared case-sensitively, so "lzh" fails. CUS is
    // rejected here because no customExpand is assigned.
    const Case cases[] = {
        {"wrong first byte", wrongMagic, "Can't recognize compressed file header"},
        {"type 0", ArchiveBuilder(1, "NON", 0).member("a", bytesOf("x"), 1).b, "Archive type must be caMulti"},
        {"method ABC", ArchiveBuilder(1, "ABC").member("a", bytesOf("x"), 1).b, "Unrecognized compression method in header"},
        {"method lzh in lower case", ArchiveBuilder(1, "lzh").member("a", bytesOf("x"), 1).b, "Unrecognized compression method in header"},
        {"custom without a decoder", ArchiveBuilder(1, "CUS").member("a", bytesOf("x"), 1).b, "Unrecognized compression method in header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir t;
        writeFile(t / "a.htz", c.bytes);
        Archive a;
        auto message = [&](const std::function<void()>& f) { return messageOf<ArchiveError>(f); };
        // Listing, expanding and adding all report the same message for each bad header.
        EXPECT_EQ(message([&] { expand(a, t / "a.htz", "a"); }), c.message);
        EXPECT_EQ(message([&] { MemberList l; a.readContents(t / "a.htz", l); }), c.message);
        // Raised before anything is written.
        EXPECT_EQ(message([&] { addMember(a, t / "a.htz", bytesOf("y"), 0, "b"); }), c.message);
        // The file is byte-for-byte unchanged, which shows addMember validates before it writes
        // anything.
        EXPECT_EQ(readFile(t / "a.htz"), c.bytes);
    }
}

TEST(Container, UnknownIdAcceptedThroughRecognizeWhenADecoderIsAssigned) {
    TempDir t;
    writeFile(t / "a.htz", ArchiveBuilder(5, "ABC").member("a", bytesOf("hello"), 5).b);
    Archive a;
    // Assigning customExpand and answering ok in recognizeMethod makes the unknown id ABC
    // acceptable. The decoder body is empty because the member itself is raw.
    a.customExpand = [](Stream&, Stream&, std::int32_t, std::int32_t, const std::string&, std::uint32_t&) {};
    std::string asked;
    a.recognizeMethod = [&](const std::string& id, bool& ok) { asked = id; ok = true; };
    EXPECT_EQ(expand(a, t / "a.htz", "a"), bytesOf("hello")); // the member's own code 0 decides
    // asked records that the header's id was passed to recognizeMethod unchanged.
    EXPECT_EQ(asked, "ABC");
}

TEST(Container, ShortFilesCountAsEmptyArchives) {
    TempDir t;
    // A 14-byte file is shorter than the 21-byte header. It is treated as an archive with no
    // members rather than as a bad header.
    writeFile(t / "a.htz", bytesOf("not an archive"));  // 14 bytes
    Archive a = publicationArchive();
    MemberList list;
    a.readContents(t / "a.htz", list);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(expand(a, t / "a.htz", "x").empty());
    // Adding to it writes a fresh archive, so the new member sits at the usual offset 21.
    addMember(a, t / "a.htz", bytesOf("data"), 0, "x");
    a.readContents(t / "a.htz", list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].second.headerPosition, 21u);
    EXPECT_EQ(expand(a, t / "a.htz", "x"), bytesOf("data"));

    // 45 bytes: too short to hold a member, nothing is listed even with a valid header.
    MemoryStream s(ArchiveBuilder(0).member("", {}, 0).b);
    s.bytes().resize(45);
    MemberList none;
    a.readStreamContents(s, none);
    EXPECT_TRUE(none.empty());
}

TEST(Container, TargetPathGetsATrailingBackslash) {
    Archive a;
    struct Case { const char* in; const char* out; };
    // A backslash is appended unless one is already there; the empty path stays empty. A native
    // path becomes drive z:, with its slashes turned into backslashes and its letters kept as
    // given.
    const Case cases[] = {
        {"", ""}, {"z:\\pub", "z:\\pub\\"}, {"z:\\pub\\", "z:\\pub\\"}, {"c:", "c:\\"},
        {"/tmp/Pub", "z:\\tmp\\Pub\\"}, // native folders are kept in drive form, letters as given
    };
    for (const Case& c : cases) {
        a.setTargetPath(c.in);
        EXPECT_EQ(a.targetPath(), c.out) << c.in;
    }
}

TEST(Container, DriveFormArchiveNamesResolveIgnoringCase) {
    TempDir t;
    Archive a = publicationArchive();
    addMember(a, t / "Book.HTZ", bytesOf("data"), 2, "x");
    // The archive is reached through the z: drive form of its native path. Its name is written in
    // a different case (book.htz for Book.HTZ).
    const std::string driveForm = "z:" + t.path + "\\book.htz";
    std::string dos = driveForm;
    for (auto& c : dos) if (c == '/') c = '\\';
    EXPECT_EQ(expand(a, dos, "x"), bytesOf("data"));
    // A drive other than z: does not resolve and gives FileError.
    EXPECT_THROW(expand(a, "c:\\book.htz", "x"), FileError);
}

TEST(Container, CustomCoderThroughEvents) {
    TempDir t;
    Archive a;
    // A toy coder: every byte + 1; reports the sum of the original bytes and renames the method.
    a.customCompress = [](Stream& dest, Stream& source, std::string& id, std::int32_t& size, std::uint32_t& sum) {
        std::uint8_t b;
        size = 0;
        while (source.read(&b, 1) == 1) {
            sum += b;
            ++b;
            dest.write(&b, 1);
            ++size;
        }
        id = "XOR";
    };
    // The expand event undoes the +1 for storedSize bytes. It adds each restored byte to sum so
    // the reader can compare it with the stored checksum.
    a.customExpand = [](Stream& dest, Stream& source, std::int32_t storedSize, std::int32_t, const std::string& id,
                        std::uint32_t& sum) {
        EXPECT_EQ(id, "XOR");
        for (std::int32_t i = 0; i < storedSize; ++i) {
            std::uint8_t b;
            source.read(&b, 1);
            --b;
            sum += b;
            dest.write(&b, 1);
        }
    };
    a.recognizeMethod = [](const std::string& id, bool& ok) { ok = id == "XOR"; };
    // Method code 3 selects the custom events.
    addMember(a, t / "a.htz", bytesOf("custom data"), 3, "c");
    const Bytes f = readFile(t / "a.htz");
    // The id returned by the compress event replaces the method id in header bytes 5 to 7, just
    // after "ZARC" and 0x1A.
    EXPECT_EQ(std::string(f.begin() + 5, f.begin() + 8), "XOR");
    EXPECT_EQ(expand(a, t / "a.htz", "c"), bytesOf("custom data"));
}

TEST(Container, ProgressReportsAndCanStop) {
    TempDir t;
    Archive a;
    std::vector<std::int32_t> seen;
    a.reportProgress = [&](std::int32_t& p) { seen.push_back(p); };
    addMember(a, t / "a.htz", textBytes(40000), 2, "p");
    // 40000 bytes in 8192-byte chunks give 5 reports: four full chunks of 32768 bytes, then 7232.
    // The first report is 8192 × 100 / 40000 = 20.48, shown as 20.
    ASSERT_EQ(seen.size(), 5u); // one call per 8192-byte chunk
    EXPECT_EQ(seen.front(), 20);
    EXPECT_EQ(seen.back(), 100);

    // Stopping after the first chunk records a consistent, shorter member.
    a.reportProgress = [](std::int32_t& p) { if (p > 20) p = -1; };
    addMember(a, t / "b.htz", textBytes(40000), 2, "p");
    MemberList list;
    a.readContents(t / "b.htz", list);
    ASSERT_EQ(list.size(), 1u);
    // The stopped member keeps only the first 8192 bytes. Its original size, its expanded data and
    // the archive total at offset 8 all agree on that.
    EXPECT_EQ(list[0].second.originalSize, 8192);
    const Bytes got = expand(a, t / "b.htz", "p");
    const Bytes all = textBytes(40000);
    EXPECT_EQ(got, Bytes(all.begin(), all.begin() + 8192));
    EXPECT_EQ(get32(readFile(t / "b.htz"), 8), 8192u);
}

TEST(Container, WriteFailureIsInsufficientDiskSpace) {
    struct stat st;
    // /dev/full fails every write as out of space. Systems without it skip this test.
    if (::stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full";
    Archive a;
    EXPECT_EQ(messageOf<InsufficientDiskSpace>([&] { addMember(a, "/dev/full", textBytes(100), 2, "x"); }),
              "Disk protected or full during compression");
}

TEST(Container, ExclusiveAccessWhileAnOperationHoldsTheArchive) {
    TempDir t;
    Archive a;
    addMember(a, t / "a.htz", bytesOf("x"), 0, "x");
    // The held ReadExclusive stream keeps other opens of the archive from succeeding until it is
    // closed.
    FileStream held(t / "a.htz", FileStream::Mode::ReadExclusive);
    EXPECT_THROW(addMember(a, t / "a.htz", bytesOf("y"), 0, "y"), FileError);
    EXPECT_THROW(expand(a, t / "a.htz", "x"), FileError);
    // Creating over a held file must not truncate it before failing.
    const auto before = readFile(t / "a.htz");
    // Opening with Create over the held file must fail before truncating, so the bytes read before
    // and after are equal.
    EXPECT_THROW(FileStream(t / "a.htz", FileStream::Mode::Create), FileError);
    EXPECT_EQ(readFile(t / "a.htz"), before);
    held.close();
    EXPECT_EQ(expand(a, t / "a.htz", "x"), bytesOf("x"));
}

TEST(Container, RejectsMethodCodesAboveThreeWhenWriting) {
    TempDir t;
    Archive a;
    // Valid method codes stop at 3. Both addMember and encodeMember reject higher codes with
    // UnrecognizedMethod.
    EXPECT_THROW(addMember(a, t / "a.htz", bytesOf("x"), 4, "x"), UnrecognizedMethod);
    MemoryStream src(bytesOf("x"));
    EXPECT_THROW(a.encodeMember(src, 7, "x"), UnrecognizedMethod);
}

// --- Building blocks ---

TEST(Building, AppenderMatchesRepeatedSingleAppends) {
    // The member list mixes member kinds: text, random data that falls back to raw storage, an
    // empty member, and names with and without a folder.
    const std::vector<std::pair<std::string, Bytes>> members = {
        {"config.ttt", textBytes(700)}, {"\\pub\\index.htm", textBytes(30000)},
        {"\\pub\\photo.jpg", randomBytes(9000)},  // falls back to raw storage
        {"\\pub\\empty.txt", {}},                  {"\\pub\\page.htm", textBytes(5)},
    };
    // Each code is run against a new archive and against one that already holds a member. The two
    // construction paths must agree in both cases.
    for (bool existing : {false, true}) {
        for (int code : {0, 1, 2}) {
            SCOPED_TRACE("code " + std::to_string(code) + (existing ? " existing" : " new"));
            TempDir t;
            Archive a = publicationArchive();
            if (existing) {
                addMember(a, t / "one.htz", bytesOf("old"), 0, "old");
                addMember(a, t / "many.htz", bytesOf("old"), 0, "old");
            }
            // one.htz is the reference, built by one addMember call per member.
            for (const auto& [name, data] : members) addMember(a, t / "one.htz", data, code, name);

            // Encode on two threads, append in order.
            std::vector<EncodedMember> encoded(members.size());
            // Two threads call encodeMember on the same Archive, each taking every other index.
            // Results are stored by index, so the later append order matches the list.
            auto work = [&](std::size_t from) {
                for (std::size_t i = from; i < members.size(); i += 2) {
                    MemoryStream src(members[i].second);
                    encoded[i] = a.encodeMember(src, code, members[i].first);
                }
            };
            std::thread t1(work, 0), t2(work, 1);
            t1.join();
            t2.join();
            {
                // The appender is closed inside its own scope. The file is finished before it is
                // read back.
                ArchiveAppender app(t / "many.htz", a, code);
                for (const auto& e : encoded) app.append(e);
                app.close();
            }
            // The two construction paths must produce identical bytes.
            EXPECT_EQ(readFile(t / "many.htz"), readFile(t / "one.htz"));
        }
    }
}

TEST(Building, ExpandMemberAtServesByOffset) {
    TempDir t;
    Archive a = publicationArchive();
    addMember(a, t / "a.htz", textBytes(3000), 2, "a");
    addMember(a, t / "a.htz", textBytes(100), 0, "b");
    addMember(a, t / "a.htz", textBytes(7000), 1, "c");
    FileStream f(t / "a.htz", FileStream::Mode::ReadShared);
    MemberList list;
    a.readStreamContents(f, list);
    ASSERT_EQ(list.size(), 3u);
    // Members are expanded in reverse order, twice, from one open stream. Each expandMemberAt
    // works from its MemberInfo alone, whatever the previous read left behind.
    for (int round = 0; round < 2; ++round) {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            MemoryStream out;
            a.expandMemberAt(f, it->second, out);
            EXPECT_EQ(out.bytes(), textBytes(static_cast<std::size_t>(it->second.originalSize))) << it->first;
        }
    }
    MemberInfo stale = list[1].second;
    // Shifting the recorded header position by one byte makes the data there fail to read as a
    // member header. The result is InvalidHeader, not garbage output.
    stale.headerPosition += 1;
    MemoryStream out;
    EXPECT_THROW(a.expandMemberAt(f, stale, out), InvalidHeader);
    ArchiveHeader h = a.readArchiveHeader(f);
    // The total is 3000 + 100 + 7000 = 10100. The method id comes from the first member's LZH.
    EXPECT_EQ(h.total, 10100);
    EXPECT_EQ(std::string(h.methodId, 3), "LZH");
}

// --- Damaged and hostile input ---

TEST(Hostile, DamagedArchivesGiveErrorsNotCrashes) {
    // listed: members the listing shows (-1: not checked); listing never fails, it stops at a
    // header that cannot be a member.
    struct Case { const char* label; Bytes bytes; int listed; bool expandFails; };
    // lzhHello holds real LZH-coded bytes of 2000 text bytes. It gives the oversized-member case
    // genuine coded data to chew on.
    const Bytes lzhHello = [] {
        Archive a;
        MemoryStream src(textBytes(2000));
        return a.encodeMember(src, 2, "x").stored;
    }();
    std::vector<Case> cases;
    // setNameLength patches the name length of the member whose header sits at offset 21. Each
    // case pairs the member count the listing should show with whether expanding "a" should fail.
    cases.push_back({"negative name length", ArchiveBuilder(1).member("a", bytesOf("x"), 1).setNameLength(21, -5).b, 0, true});
    cases.push_back({"name length past the end", ArchiveBuilder(1).member("a", bytesOf("x"), 1).setNameLength(21, 30000).b, 0, false});
    cases.push_back({"negative stored size", ArchiveBuilder(10).member("a", bytesOf("x"), 1, 0, 0, 0, -100).b, 0, true});
    cases.push_back({"huge stored size", ArchiveBuilder(10).member("a", bytesOf("x"), 1, 0, 0, 0, INT32_MAX).b, 1, true});
    cases.push_back({"negative original size", ArchiveBuilder(10).member("a", bytesOf("x"), -1).b, 0, true});
    cases.push_back({"method code 7", ArchiveBuilder(5).member("a", bytesOf("hello"), 5, 7, 0).b, 1, true});
    cases.push_back({"coded member claiming 2 GB", ArchiveBuilder(INT32_MAX).member("a", lzhHello, INT32_MAX, 2).b, 1, true});
    // The run data expands past the member's declared size of 3 bytes, so expansion must end in an
    // error.
    cases.push_back({"rle member expanding past its size", ArchiveBuilder(3).member("a", Bytes{'a', 0x94, 0xFF, 0x94, 0xFF}, 3, 1, 'a' * 3).b, 1, true});
    cases.push_back({"truncated raw member", [] { auto b = ArchiveBuilder(100).member("a", textBytes(100), 100).b; b.resize(b.size() - 10); return b; }(), 1, true});
    cases.push_back({"total larger than the members", ArchiveBuilder(1000000).member("a", bytesOf("hello"), 5).b, 1, false});
    cases.push_back({"negative total", ArchiveBuilder(-5).member("a", bytesOf("hello"), 5).b, 1, false});
    cases.push_back({"garbage after the last member", [] { auto b = ArchiveBuilder(5).member("a", bytesOf("hello"), 5).b; auto g = randomBytes(300, 9); b.insert(b.end(), g.begin(), g.end()); return b; }(), -1, false});

    // Each damaged file goes through listing, expanding one member and expanding all files. Only
    // ArchiveError may escape from the expansions, and the listing must not throw at all. The
    // 10-second bound catches loops driven by negative or huge sizes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir t;
        writeFile(t / "a.htz", c.bytes);
        Archive a;
        const auto started = std::chrono::steady_clock::now();
        bool expandFailed = false;
        MemberList l;
        EXPECT_NO_THROW(a.readContents(t / "a.htz", l));
        if (c.listed >= 0) {
            EXPECT_EQ(l.size(), static_cast<std::size_t>(c.listed));
        }
        try {
            MemoryStream out;
            a.expandToStream(t / "a.htz", out, "a");
            // 1 << 20 = 1,048,576 bytes bounds what any damaged case may produce.
            EXPECT_LE(out.size(), 1 << 20);
        } catch (const ArchiveError&) {
            expandFailed = true;
        }
        try {
            a.setTargetPath(t / "out");
            a.makeDirectories = true;
            a.expandFiles(t / "a.htz", nullptr);
        } catch (const ArchiveError&) {
        }
        EXPECT_EQ(expandFailed, c.expandFails);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    }
}

TEST(Hostile, ReadingGoesOnAfterTheStoredBytes) {
    // A member of original size 0 whose stored bytes look like a member header: the reader must
    // skip them rather than take them for the next member.
    const Bytes fake = ArchiveBuilder(0).member("evil", bytesOf("EVIL"), 4).b;
    // inner is the fake archive minus its 21-byte archive header. That leaves a complete member
    // header with its data.
    const Bytes inner(fake.begin() + 21, fake.end());
    for (std::uint8_t code : {0, 1, 2}) {
        SCOPED_TRACE(static_cast<int>(code));
        ArchiveBuilder b(9);
        // The fake member header is stored as the data of a zero-sized member. The total 9 = 0 + 5
        // + 4 covers all three members.
        b.member("zero", inner, 0, code).member("evil", bytesOf("GOOD!"), 5, 0);
        b.member("pad", bytesOf("1234"), 4);
        TempDir t;
        writeFile(t / "a.htz", b.b);
        Archive a;
        MemoryStream out;
        try {
            a.expandToStream(t / "a.htz", out, "zero");
        } catch (const ArchiveError&) {
        }
        // Whatever expanding "zero" did, the genuine "evil" must give only "GOOD!". The reader
        // therefore skips a member's stored bytes by its stored size and never reads them as a
        // header.
        EXPECT_EQ(expand(a, t / "a.htz", "evil"), bytesOf("GOOD!"));
    }
}

TEST(Hostile, FuzzedArchivesNeverCrash) {
    Archive maker = publicationArchive();
    MemoryStream seed;
    {
        TempDir t;
        addMember(maker, t / "s.htz", textBytes(3000), 2, "a");
        addMember(maker, t / "s.htz", textBytes(500), 1, "b");
        addMember(maker, t / "s.htz", textBytes(200), 0, "c");
        seed.bytes() = readFile(t / "s.htz");
    }
    // The fixed seed 42 makes the 300 rounds repeat identically on every run.
    std::mt19937 gen(42);
    for (int round = 0; round < 300; ++round) {
        Bytes b = seed.bytes();
        // Each round replaces 1 to 6 random bytes. In one round out of four it also truncates the
        // copy to a random length, which may be 0.
        const int flips = 1 + static_cast<int>(gen() % 6);
        for (int i = 0; i < flips; ++i) b[gen() % b.size()] = static_cast<std::uint8_t>(gen());
        if (gen() % 4 == 0) b.resize(gen() % b.size());
        MemoryStream s(b);
        Archive a = publicationArchive();
        try {
            MemberList list;
            a.readStreamContents(s, list);
            for (const auto& [name, info] : list) {
                MemoryStream out;
                try {
                    a.expandMemberAt(s, info, out);
                } catch (const ArchiveError&) {
                }
                // However damaged the header, one member's output never exceeds the larger of its
                // listed original and stored sizes.
                EXPECT_LE(out.size(), std::max<std::int64_t>(info.originalSize, info.storedSize));
            }
        } catch (const ArchiveError&) {
        }
    }
}
