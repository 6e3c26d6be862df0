/*
 * Opens a compiled publication into a MemberIndex and gathers what the viewer needs before it
 * shows anything. loadPublication opens the archive, calls startPublication on the font installer,
 * then installs each member whose name ends in ".ttf". After that it expands index.ttt,
 * indexPal.ttt and config.ttt by name; config.ttt is unscrambled and split into lines before the
 * options are read from it. On an ArchiveError the index is cleared, so it never keeps a half-read
 * publication.
 */
#include "viewer/publication_loader.h"

#include "publication/keyword_index.h"
#include "publication/scrambling.h"
#include "viewer/names.h"

namespace ql::viewer {

namespace {

bool endsWithTtf(const std::string& s)
{
    // The test is case-sensitive, so a member ending in ".TTF" is not treated as a font.
    return s.size() >= 4 && s.compare(s.size() - 4, 4, ".ttf") == 0;
}

QByteArray expandToBytes(MemberIndex& index, const std::string& name)
{
    MemoryStream out;
    index.expand(name, out);
    const auto& b = out.bytes();
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

} // namespace

OptionLines readConfigLines(QByteArray scrambled)
{
    unscrambleConfig(scrambled);
    return splitConfigLines(scrambled);
}

LoadedPublication loadPublication(MemberIndex& index, const std::string& nativePath, FontInstaller& fonts)
{
    LoadedPublication p;
    try {
        index.open(nativePath);
        fonts.startPublication();
        for (const auto& [name, info] : index.listing()) {
            (void)info;
            if (endsWithTtf(name)) {
                p.fonts.push_back(name);
                const FontInstaller::Result r = fonts.install(index, name);
                // AlreadyPresent counts as success, so reopening a publication whose fonts are
                // already installed adds no message.
                if (r != FontInstaller::Result::Installed && r != FontInstaller::Result::AlreadyPresent)
                    p.fontMessages << FontInstaller::registrationFailureText();
            }
        }
        // The first member of each special name counts, as for every other lookup.
        if (index.info("index.ttt")) p.index = expandToBytes(index, "index.ttt");
        if (index.info("indexPal.ttt")) p.keywords = readKeywordList(expandToBytes(index, "indexPal.ttt"));
        if (!index.info("config.ttt")) throw ArchiveError("The publication has no config.ttt member");
        const OptionLines lines = readConfigLines(expandToBytes(index, "config.ttt"));
        // The second argument tells the option reader whether a non-empty index.ttt was found.
        p.options = readViewerOptions(lines, !p.index.isEmpty());
    } catch (const ArchiveError&) {
        index.clear();
        throw;
    }
    return p;
}

bool hasHelpPage(const MemberIndex& index)
{
    for (const std::string& n : index.servedNames()) {
        const std::string part = memberFileNamePart(n);
        if (part == "help.htm" || part == "help.html") return true;
    }
    return false;
}

} // namespace ql::viewer
