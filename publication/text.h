// The 8-bit text rules of the publication files.
//
// Texts people type (title, welcome, group, icon, path, speech, font name) are Windows-1252 in
// the files; paths and file names are the file system's UTF-8 bytes. Stored paths and names are
// folded to lower case with ASCII rules only.
#pragma once

#include <QByteArray>
#include <QString>

namespace ql {

// Windows-1252 <-> Unicode for typed texts. Characters Windows-1252 cannot hold become '?'.
QString fromWindows1252(const QByteArray& bytes);
QByteArray toWindows1252(const QString& text);

// ASCII-only lower case, the folding every stored path and name uses (the platform layer matches
// names on disk ignoring ASCII case, so other letters keep their form).
QString asciiLower(const QString& text);
QByteArray asciiLower(const QByteArray& text);

// The text without leading and trailing space characters (code 32 only; tabs stay).
QString trimSpaces(const QString& text);
QByteArray trimSpaces(const QByteArray& text);

} // namespace ql
