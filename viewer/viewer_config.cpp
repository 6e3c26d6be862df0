#include "viewer/viewer_config.h"

namespace ql::viewer {

ViewerOptions readViewerOptions(const OptionLines& lines, bool hasIndex)
{
    ViewerOptions o;
    const OptionsReadResult r = readOptions(lines, o);
    // A colour or size that is neither a name nor an integer fails the whole set.
    if (r.invalidValue)
        throw OptionError("'" + r.invalidValue->text.toStdString() + "' is not a valid value for [" +
                           r.invalidValue->key + "]");
    o.fontName = o.fontName.left(255);
    if (!hasIndex) o.search = SearchMode::Full;
    o.home = r.home;
    return o;
}

} // namespace ql::viewer
