// Printing a page of a publication to a PDF file without a window: the command line's
// --print-pdf, for scripts and for checking the printed result. The page goes through the same
// rendering component and the same page-range printing as the Print command, so the PDF has the
// page breaks the print dialog gives, and its text is text.
#pragma once

#include <QString>

namespace ql::viewer {

// Prints `page` of the publication at `publication` (a path relative to the home page's folder;
// empty: the home page) to the PDF file `outFile`. When the page is a frame set, the largest
// frame is printed (the one a reader would click to print). Returns true on success; otherwise
// `error` names what failed (the publication cannot be read, the page is not there, nothing
// could be printed).
bool printPageToPdf(const QString& outFile, const QString& publication, const QString& page, QString& error);

} // namespace ql::viewer
