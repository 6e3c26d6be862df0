// The options of a compiled publication as the viewer reads and applies them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <stdexcept>

#include "options.h"

namespace ql::viewer {

// An option value the viewer cannot use (a font size or colour that does not parse).
// The message names the key and the value.
class EOptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ViewerOptions {
    QString dir;                  // [DIR]: publication folder prefix, drive form
    QStringList findExclusions;   // [FIND_EXCLUSION] list
    bool openButton = false;         // [OPENBUT]
    bool printButton = false;        // [PRINTBUT]
    bool copyButton = false;         // [COPYBTN]
    bool showUrl = false;         // [SHOWURL]
    bool status = false;          // [STATUS]
    bool blind = false;           // [BLIND]
    bool vga = false;             // [VGA]
    QString title;                // [TITLE]
    QString language;             // [LANGUAGE]: "EN", "SP", "DU", or anything (treated as English)
    QString search;               // [SEARCH]; "FULL" when empty or when there is no keyword index
    QString searchMethod;         // [SEARCHMETHOD]
    std::uint32_t fontSize = 12;  // [FONTSIZE]
    QString fontName;             // [FONTNAME], at most 255 characters
    QString home;                 // [HOME]
    std::uint32_t fontColor = 0;  // [FONTCOLOR], 0x00BBGGRR or 0x800000NN (system colour NN)
    std::uint32_t linkColor = 0;  // [LINKCOLOR]
    std::uint32_t backColor = 0;  // [BACKCOLOR]
};

// Reads the option lines of a restored config.ttt. hasIndex tells whether the publication carries
// a non-empty keyword index (otherwise the search mode becomes "FULL"). Throws EOptionError when
// the font size or a colour does not parse (a missing one included).
ViewerOptions readViewerOptions(const OptionLines& lines, bool hasIndex);

// The lines of a list option: the run after its heading line (found wherever it stands) up to
// the next line that begins with "[".
QList<QByteArray> listOp(const OptionLines& lines, const char* name);

} // namespace ql::viewer
