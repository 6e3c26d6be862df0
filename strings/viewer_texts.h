// The viewer's numbered interface texts in three languages.
//
// Text N is stored in English under id N, in Spanish under N + 1000 and in Dutch under N + 2000.
// Callers normally go through languageOffset() + the plain number.
#pragma once

#include <QString>

namespace ql {

// Text with the given id, or an empty string when the table has no such entry.
QString viewerText(int id);

// The id offset for a publication's LANGUAGE value: "SP" -> 1000, "DU" -> 2000, anything else
// (including "EN" and the empty value) -> 0. The comparison is exact.
int languageOffset(const QString& language);

// viewerText(id + languageOffset(language)).
QString viewerText(int id, const QString& language);

} // namespace ql
