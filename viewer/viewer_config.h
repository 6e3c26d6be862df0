// The options of a compiled publication as the viewer reads them from its "config.ttt".
#pragma once

#include "publication/options.h"

#include <QString>

#include <stdexcept>

namespace ql::viewer {

// An option value the viewer cannot use (a font size or colour that does not parse).
// The message names the key and the value.
class OptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The publication's options plus what only a compiled publication carries.
struct ViewerOptions : PublicationOptions {
    QString home;  // "[HOME]": the home page's drive-form path without drive letter and colon
};

// Reads the option lines of a restored config.ttt with readOptions, starting from a new
// project's defaults. hasIndex tells whether the publication carries a non-empty keyword index
// (otherwise the search mode becomes SearchMode::Full). The font name is cut to 255 characters.
// Throws OptionError when the font size or a colour does not parse (a missing one included).
ViewerOptions readViewerOptions(const OptionLines& lines, bool hasIndex);

} // namespace ql::viewer
