// The publication option list: its line format, key lookup, value forms, colour texts and the
// scrambling that protects the compiled "config.ttt" member.
//
// An option list is an ordered list of 8-bit lines (no CR/LF inside a line): a key line such as
// "[TITLE]" followed by its value line. The same list heads a project file (".pub") and, with a
// "[COMPRESSION]" entry and scrambled, is stored as "config.ttt" in a compiled publication.
//
// This header is the small API both programs share: the viewer reads "config.ttt" with
// unscrambleOptions + splitConfigLines + textOp / booleanOp + colorFromText. It depends only on
// QtCore; nothing here touches the disk.
//
// Encoding: lines are bytes. Texts people type (title, welcome, group, icon, path, speech, font
// name) are Windows-1252 in the file (fromAnsi / toAnsi convert); paths and file names (dir,
// exclusions, home, logo) are the file system's UTF-8 bytes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ql {

class MemoryStream;

// One option list: 8-bit lines, in order.
using OptionLines = QList<QByteArray>;

// --- Value forms ---------------------------------------------------------------------------

// "ON" for true, "OFF" for false.
QByteArray OnOff(bool flag);

// The text without leading and trailing space characters (code 32 only; tabs stay).
QString removeSpaces(const QString& text);
QByteArray removeSpaces(const QByteArray& text);

// --- Key lookup ------------------------------------------------------------------------------
// `name` is the key without brackets ("TITLE"). A key line matches only when the whole line
// equals "[" + name + "]", letter case included; the first match wins (a value line that happens
// to look like a key line takes part too).

// The line after the first matching key line; empty when no line matches or the match is last.
QByteArray textOp(const OptionLines& lines, const char* name);
QString textOp(const QStringList& lines, const QString& name);

// True exactly when textOp gives "ON".
bool booleanOp(const OptionLines& lines, const char* name);
bool booleanOp(const QStringList& lines, const QString& name);

// --- Colour texts ----------------------------------------------------------------------------
// Colour values are 0x00BBGGRR for direct colours and 0x800000NN for system colour NN.

struct ColorIdent {
    const char* name;
    std::uint32_t value;
};
// The 42 colour identifiers (clBlack .. clNone), no two with the same value.
const ColorIdent* colorIdents(std::size_t* count);

// The identifier whose value equals `value`, else "$" and eight upper-case hex digits.
// Also used for the font size ("[FONTSIZE]" 12 is "$0000000C").
QByteArray colorToText(std::uint32_t value);

// An identifier (any letter case) gives its value; otherwise a decimal integer, or hexadecimal
// after a leading "$" (an optional "-" allowed, as integer parsing does). Anything else, or a
// value outside 32 bits, gives nullopt. Negative values wrap to their 32-bit pattern.
std::optional<std::uint32_t> colorFromText(const QByteArray& text);
std::optional<std::uint32_t> colorFromText(const QString& text);

// --- Scrambling of config.ttt ----------------------------------------------------------------
// Byte-wise addition with end-around carry of draws from the runtime's linear congruential
// generator. Both work in place and keep the length; a zero byte does not survive the round
// trip (it comes back as 255), and option text never holds one.
void scrambleOptions(std::uint8_t* data, std::size_t size);
void unscrambleOptions(std::uint8_t* data, std::size_t size);
void scrambleOptions(QByteArray& data);
void unscrambleOptions(QByteArray& data);
// Stream forms: transform every byte from the first to the last; the scrambler leaves the stream
// at position 0, the reverse leaves the position unchanged.
void scrambleOptions(MemoryStream& stream);
void unscrambleOptions(MemoryStream& stream);

// Splits restored config text into lines the way the viewer reads it: a line ends at each CR and
// the byte after the CR (the LF) is skipped; a last unterminated part counts when not empty.
OptionLines splitConfigLines(const QByteArray& text);

// Every line followed by CR LF.
QByteArray joinLines(const OptionLines& lines);

// Splits file text into lines at CR, LF or CR LF (how a project file or settings file is read);
// a last unterminated part counts when not empty.
OptionLines splitTextLines(const QByteArray& text);

// --- 8-bit text ------------------------------------------------------------------------------
// Windows-1252 <-> Unicode for typed texts. Characters Windows-1252 cannot hold become '?'.
QString fromAnsi(const QByteArray& bytes);
QByteArray toAnsi(const QString& text);

// ASCII-only lower case, the folding every stored path and name uses (the platform layer matches
// names on disk ignoring ASCII case, so other letters keep their form).
QString asciiLower(const QString& text);
QByteArray asciiLower(const QByteArray& text);

// --- The option model ------------------------------------------------------------------------

enum class CopyFiles { All, Viewer, None };
enum class SearchMode { Full, Both, Keyword };
enum class SearchMethod { Keywords, FullText };

// The option values a project window shows. Defaults are those of a new project.
struct PublicationOptions {
    QString publicationDir;           // "[DIR]": drive form, lower case, trailing backslash
    QStringList findExclusions;       // "[FIND_EXCLUSION]": relative, lower case, backslashes
    bool openBut = true;              // "[OPENBUT]"
    bool printBut = true;             // "[PRINTBUT]"
    bool copyBtn = true;              // "[COPYBTN]"
    bool showUrl = true;              // "[SHOWURL]"
    bool status = true;               // "[STATUS]"
    bool vga = false;                 // "[VGA]"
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
// value: the home page's drive-form path without drive letter and colon, or empty.
OptionLines insertaOpciones(const PublicationOptions& options, const QString& home);

// What reading an option list found besides the values.
struct ExtractResult {
    bool hasFiles = false;       // a "[FILES]" line was present (otherwise not a project file)
    bool colorError = false;     // a colour or size failed to parse (message 196)
};

// Sets `options` from `lines` (a project file's lines or a restored config.ttt), then deletes
// every line up to and including the first "[FILES]", leaving the file tree lines. Choice keys
// with unknown words leave their value as it was; absent texts become empty; absent switches
// false. Colours, size and font name are applied in that order and the first value that fails to
// parse stops the sequence.
ExtractResult extraeOpciones(OptionLines& lines, PublicationOptions& options);

// The key lines in writing order, for readers that want to list them.
QStringList optionKeyNames();

} // namespace ql
