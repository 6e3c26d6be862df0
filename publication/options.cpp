/*
 * Converts PublicationOptions to the option-line form and back. writeOptions emits every key in a
 * fixed order, ending with the "[FILES]" heading. It writes typed texts as Windows-1252 and paths
 * as UTF-8, and flattens each value to one line. readOptions looks each key up by name with
 * optionValue, so key order does not matter when reading. Besides the values, it reports the home
 * page, where the file tree begins and the first colour or size that failed to parse. The choice
 * words written here and the words matched in readOptions must stay the same.
 */
#include "publication/options.h"

#include "publication/colors.h"
#include "publication/text.h"

namespace ql {

namespace {

// A value is one line: a CR or LF inside it would end the line early and let the rest pass for
// further keys, and a zero byte cannot survive the scrambling; each becomes a space.
QByteArray singleLine(QByteArray value) {
    for (char& c : value)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return value;
}

} // namespace

QByteArray languageWord(int language) {
    switch (language) {
    case 1: return "SP";
    case 2: return "DU";
    default: return "EN";
    }
}

OptionLines writeOptions(const PublicationOptions& o, const QString& home) {
    OptionLines l;
    // Each key line is followed by exactly one value line. The exclusion run is the only place
    // where a heading is followed by several lines.
    auto add = [&l](const char* key, const QByteArray& value) {
        l.append(QByteArray(key));
        l.append(singleLine(value));
    };
    add("[DIR]", o.publicationDir.toUtf8());
    // The heading is left out for an empty list, and readOptions clears the list first, so an
    // empty list reads back as empty.
    if (!o.findExclusions.isEmpty()) {
        l.append("[FIND_EXCLUSION]");
        for (const auto& e : o.findExclusions) l.append(singleLine(e.toUtf8()));
    }
    add("[OPENBUT]", onOffWord(o.openButton));
    add("[PRINTBUT]", onOffWord(o.printButton));
    add("[COPYBTN]", onOffWord(o.copyButton));
    add("[SHOWURL]", onOffWord(o.showUrl));
    add("[STATUS]", onOffWord(o.statusBar));
    add("[VGA]", onOffWord(o.vgaSize));
    add("[BLIND]", onOffWord(o.blind));
    add("[TITLE]", toWindows1252(o.title));
    add("[WELCOME]", toWindows1252(o.welcome));
    add("[GROUP]", toWindows1252(o.group));
    add("[ICON]", toWindows1252(o.icon));
    add("[PATH]", toWindows1252(o.path));
    add("[SPEECH]", toWindows1252(o.speech));
    add("[LANGUAGE]", languageWord(o.language));
    add("[COPY_FILES]", o.copyFiles == CopyFiles::All    ? "ALL"
                        : o.copyFiles == CopyFiles::None ? "NONE"
                                                         : "VIEWER");
    add("[SEARCH]", o.search == SearchMode::Both      ? "BOTH"
                    : o.search == SearchMode::Keyword ? "KEYWORD"
                                                      : "FULL");
    add("[SEARCHMETHOD]", o.searchMethod == SearchMethod::Keywords ? "K" : "T");
    add("[FONTCOLOR]", colorToText(o.fontColor));
    add("[LINKCOLOR]", colorToText(o.linkColor));
    add("[BACKCOLOR]", colorToText(o.backColor));
    add("[FONTSIZE]", colorToText(o.fontSize));
    // The name is cut to 255 UTF-16 units before conversion, and toWindows1252 gives one byte per
    // unit, so the stored value never exceeds 255 bytes.
    add("[FONTNAME]", toWindows1252(o.fontName.left(255)));
    add("[HOME]", home.toUtf8());
    add("[ENCRYPT]", "1");
    if (!o.logo.isEmpty()) add("[LOGO]", o.logo.toUtf8());
    l.append("[FILES]");
    return l;
}

OptionsReadResult readOptions(const OptionLines& lines, PublicationOptions& o) {
    OptionsReadResult r;
    o.publicationDir = QString::fromUtf8(optionValue(lines, "DIR"));

    o.findExclusions.clear();
    // The scan stops at "[FILES]" so that tree lines are never taken for exclusions. Only the
    // first heading counts, and its run ends at the first line starting with "[", normally the
    // next key line.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] == "[FILES]") break;
        if (lines[i] == "[FIND_EXCLUSION]") {
            for (qsizetype j = i + 1; j < lines.size() && !lines[j].startsWith('['); ++j)
                o.findExclusions.append(QString::fromUtf8(lines[j]));
            break;
        }
    }

    // optionIsOn gives false for an absent key, so a list without a switch turns that switch off
    // rather than keeping the new-project default.
    o.openButton = optionIsOn(lines, "OPENBUT");
    o.printButton = optionIsOn(lines, "PRINTBUT");
    o.copyButton = optionIsOn(lines, "COPYBTN");
    o.showUrl = optionIsOn(lines, "SHOWURL");
    o.statusBar = optionIsOn(lines, "STATUS");
    o.vgaSize = optionIsOn(lines, "VGA");
    o.blind = optionIsOn(lines, "BLIND");

    o.title = fromWindows1252(optionValue(lines, "TITLE"));
    o.welcome = fromWindows1252(optionValue(lines, "WELCOME"));
    o.group = fromWindows1252(optionValue(lines, "GROUP"));
    o.icon = fromWindows1252(optionValue(lines, "ICON"));
    o.path = fromWindows1252(optionValue(lines, "PATH"));
    o.logo = QString::fromUtf8(optionValue(lines, "LOGO"));
    o.speech = fromWindows1252(optionValue(lines, "SPEECH"));
    r.home = QString::fromUtf8(optionValue(lines, "HOME"));

    const QByteArray language = optionValue(lines, "LANGUAGE");
    // An unknown or absent word leaves the field as `o` held it: "[LANGUAGE]" followed by "FR"
    // keeps the previous language.
    if (language == "EN") o.language = 0;
    else if (language == "SP") o.language = 1;
    else if (language == "DU") o.language = 2;

    const QByteArray copy = optionValue(lines, "COPY_FILES");
    if (copy == "ALL") o.copyFiles = CopyFiles::All;
    else if (copy == "VIEWER") o.copyFiles = CopyFiles::Viewer;
    else if (copy == "NONE") o.copyFiles = CopyFiles::None;

    const QByteArray search = optionValue(lines, "SEARCH");
    if (search == "FULL") o.search = SearchMode::Full;
    else if (search == "BOTH") o.search = SearchMode::Both;
    else if (search == "KEYWORD") o.search = SearchMode::Keyword;
    const QByteArray method = optionValue(lines, "SEARCHMETHOD");
    if (method == "K") o.searchMethod = SearchMethod::Keywords;
    else if (method == "T") o.searchMethod = SearchMethod::FullText;

    // Colours, size, then font name; the first failure stops the sequence.
    struct NumberKey {
        const char* key;
        std::uint32_t PublicationOptions::*field;
    };
    static constexpr NumberKey kNumbers[] = {
        {"FONTCOLOR", &PublicationOptions::fontColor},
        {"LINKCOLOR", &PublicationOptions::linkColor},
        {"BACKCOLOR", &PublicationOptions::backColor},
        {"FONTSIZE", &PublicationOptions::fontSize},
    };
    // Example: if FONTCOLOR and LINKCOLOR parse and BACKCOLOR is "xyz", the first two are set.
    // backColor, fontSize and fontName keep their old values, and invalidValue holds {"BACKCOLOR",
    // "xyz"}.
    for (const NumberKey& n : kNumbers) {
        const QByteArray text = optionValue(lines, n.key);
        const auto v = colorFromText(text);
        if (!v) {
            r.invalidValue = InvalidOptionValue{n.key, text};
            break;
        }
        o.*n.field = *v;
    }
    if (!r.invalidValue) o.fontName = fromWindows1252(optionValue(lines, "FONTNAME"));

    // Only the first "[FILES]" counts. If it is the fifth line (index 4), treeStart is 5.
    const qsizetype files = lines.indexOf(QByteArray("[FILES]"));
    if (files >= 0) r.treeStart = files + 1;
    return r;
}

// The order follows writeOptions, with "[COMPRESSION]" placed just before "[FILES]".
QStringList optionKeyNames() {
    return {"[DIR]",      "[FIND_EXCLUSION]", "[OPENBUT]",   "[PRINTBUT]",     "[COPYBTN]",
            "[SHOWURL]",  "[STATUS]",         "[VGA]",       "[BLIND]",        "[TITLE]",
            "[WELCOME]",  "[GROUP]",          "[ICON]",      "[PATH]",         "[SPEECH]",
            "[LANGUAGE]", "[COPY_FILES]",     "[SEARCH]",    "[SEARCHMETHOD]", "[FONTCOLOR]",
            "[LINKCOLOR]", "[BACKCOLOR]",     "[FONTSIZE]",  "[FONTNAME]",     "[HOME]",
            "[ENCRYPT]",  "[LOGO]",           "[COMPRESSION]", "[FILES]"};
}

} // namespace ql
