// Opening a compiled publication, everything but the window: list the members, install the
// fonts, keep the keyword index, restore and read config.ttt.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "viewer/fonts.h"
#include "viewer/member_index.h"
#include "viewer/viewer_config.h"

namespace ql::viewer {

struct LoadedPublication {
    ViewerOptions options;
    QByteArray index;              // the expanded "index.ttt", or empty
    OptionLines keywords;          // the lines of "indexPal.ttt", one keyword each
    std::vector<std::string> fonts;           // font members, in archive order
    QStringList fontMessages;      // one text per font whose registration failed
};

// Opens the archive at nativePath into `index` (replacing what it held) and reads the
// publication. Throws ArchiveError when the archive or one of its special members cannot be
// read (the index is left cleared then), OptionError for unusable option values.
LoadedPublication loadPublication(MemberIndex& index, const std::string& nativePath, FontInstaller& fonts);

// Restores the scrambled config.ttt bytes into option lines.
OptionLines readConfigLines(QByteArray scrambled);

// Whether the help index command has something to show: a served member whose file-name part
// is "help.htm" or "help.html".
bool hasHelpPage(const MemberIndex& index);

} // namespace ql::viewer
