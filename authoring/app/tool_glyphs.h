// The pictures of the authoring tool's buttons, painted in code, and the named bitmaps that help
// and wizard pages show: an image source "new.bmp" names the bitmap "NEW" (the part before the
// first ".", upper-cased), so the pages show the very glyphs of the buttons they talk about.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace ql::author {

// The main window's tool bar, top to bottom.
enum class ToolGlyph { Wizard, New, Open, Save, Compile, SetupDisks, Help };
// The project window's file buttons.
enum class FileButtonGlyph { Exclude, View, Rebuild, Edit, Home };

QIcon toolGlyph(ToolGlyph glyph);       // 32 by 32
QIcon fileButtonGlyph(FileButtonGlyph glyph); // 20 by 20

// The resource name of an image source: "wizard.bmp" -> "WIZARD".
QString bitmapResourceName(const QString& imageSource);
// The bitmap of that name: the tool bar glyphs ("WIZARD", "NEW", "OPEN", "SAVE", "COMPILE",
// "SETUP", "HELP"), the file buttons ("EXCBTN", "VIEWBTN", "REBUILD", "EDITBTN", "HOMEBTN") and
// the start-up picture ("STARTUP"); a null image for any other name.
QImage namedBitmap(const QString& resourceName);

} // namespace ql::author
