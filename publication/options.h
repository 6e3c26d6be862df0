// The publication options: their keys, defaults and value forms, the writer of an option list
// and the one reader both programs use.
//
// The same list heads a project file (".pub") and, with a "[COMPRESSION]" entry and scrambled,
// is stored as "config.ttt" in a compiled publication. docs/publication-format.md lists every
// key with its default, value form and meaning.
#pragma once

#include "publication/option_lines.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace ql {

enum class CopyFiles { All, Viewer, None };
enum class SearchMode { Full, Both, Keyword };
enum class SearchMethod { Keywords, FullText };

// The option values of a publication. Defaults are those of a new project.
struct PublicationOptions {
    QString publicationDir;           // "[DIR]": drive form, lower case, trailing backslash
    QStringList findExclusions;       // "[FIND_EXCLUSION]": relative, lower case, backslashes
    bool openButton = true;           // "[OPENBUT]"
    bool printButton = true;          // "[PRINTBUT]"
    bool copyButton = true;           // "[COPYBTN]"
    bool showUrl = true;              // "[SHOWURL]"
    bool statusBar = true;            // "[STATUS]"
    bool vgaSize = false;             // "[VGA]"
    bool blind = false;               // "[BLIND]" (false: the browser-like interface)
    QString title;                    // "[TITLE]"
    QString welcome = QStringLiteral("Welcome to QLViewer 2.0"); // "[WELCOME]"
    QString group;                    // "[GROUP]"
    QString icon;                     // "[ICON]"
    QString path;                     // "[PATH]"
    QString speech;                   // "[SPEECH]"
    int language = 0;                 // "[LANGUAGE]": 0 EN, 1 SP, 2 DU
    CopyFiles copyFiles = CopyFiles::Viewer;       // "[COPY_FILES]"
    SearchMode search = SearchMode::Full;          // "[SEARCH]"
    SearchMethod searchMethod = SearchMethod::FullText; // "[SEARCHMETHOD]"
    std::uint32_t fontColor = 0x80000012;  // "[FONTCOLOR]" clBtnText
    std::uint32_t linkColor = 0x00FF0000;  // "[LINKCOLOR]" clBlue
    std::uint32_t backColor = 0x8000000F;  // "[BACKCOLOR]" clBtnFace
    std::uint32_t fontSize = 12;           // "[FONTSIZE]" in points
    QString fontName = QStringLiteral("Times New Roman"); // "[FONTNAME]", at most 255 chars
    QString logo;                     // "[LOGO]": bare file name, written only when not empty

    // The two method choices are only meaningful while both search kinds are offered.
    bool searchMethodEnabled() const { return search == SearchMode::Both; }

    bool operator==(const PublicationOptions&) const = default;
};

// "EN", "SP", "DU" for 0..2 ("EN" for anything else).
QByteArray languageWord(int language);

// Writes keys "[DIR]" to "[LOGO]" and "[FILES]" in their fixed order. `home` is the "[HOME]"
// value: the home page's drive-form path without drive letter and colon, or empty. A CR, LF or
// zero byte inside a value becomes a space, so a value can never end its line early.
OptionLines writeOptions(const PublicationOptions& options, const QString& home);

// A colour or size value that did not parse.
struct InvalidOptionValue {
    const char* key;   // without brackets: "FONTCOLOR", "LINKCOLOR", "BACKCOLOR" or "FONTSIZE"
    QByteArray text;   // the value as found (empty when the key is absent)
};

// What reading an option list found besides the values.
struct OptionsReadResult {
    // Index of the first line after the first "[FILES]" (where a project file's tree lines
    // begin), or -1 when there is no "[FILES]" line (then it is not a project file).
    qsizetype treeStart = -1;
    // The "[HOME]" value: a drive-form path without drive letter and colon.
    QString home;
    // The first colour or size that failed to parse; the project window shows message 196.
    std::optional<InvalidOptionValue> invalidValue;

    bool hasFiles() const { return treeStart >= 0; }
};

// Sets `options` from `lines` (a project file's lines or a restored config.ttt); `lines` is left
// as it is. Choice keys with unknown words leave their value as it was; absent texts become
// empty; absent switches false. The exclusion list is the run of lines after the first
// "[FIND_EXCLUSION]" heading that stands before the first "[FILES]", up to a line that begins
// with "[". Colours ("[FONTCOLOR]", "[LINKCOLOR]", "[BACKCOLOR]"), size and font name are applied
// in that order and the first value that fails to parse stops the sequence.
OptionsReadResult readOptions(const OptionLines& lines, PublicationOptions& options);

// The key lines in writing order, "[COMPRESSION]" (config.ttt only) and "[FILES]" included.
QStringList optionKeyNames();

} // namespace ql
