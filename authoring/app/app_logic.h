// Plain rules of the authoring tool's frame: the settings file "ql20.ini", the project window
// caption, dialog filters and editor command lines. (Extension and compile-target rules live
// with the publication core: ql::forceExtension, ql::compileTargetName.) No widgets; tests drive these directly.
#pragma once

#include <cstddef>

#include <QString>
#include <QStringList>

namespace ql::author {

// Caption of the project window once it has a project file: the file name without folder +
// " | " + the publication directory. An empty file name gives the empty caption.
QString publicationCaption(const QString& projectFile, const QString& publicationDir);

// Turns a dialog filter in "Caption|*.a;*.b|Caption2|*.c" form into Qt's "Caption (*.a *.b);;...".
QString qtFileFilter(const QString& filter);

// ---- settings file ----

// The three settings kept in "ql20.ini".
struct AuthorSettings {
    QString htmlEditor;
    QString bitmapEditor;
    QString fileFilter = defaultFileFilter();

    static QString defaultFileFilter();
};

// The line after the first line equal to "[" + key + "]" (exact, whole line); empty when no line
// matches or the match is the last line.
QString optionValue(const QString& key, const QStringList& lines);

// Splits a settings file's bytes into lines (CR LF, also a bare LF).
QStringList splitLines(const QByteArray& bytes);

// Applies the keys found in lines to settings: the editors take the value found (possibly empty),
// the filter only a non-empty value.
void parseSettings(const QStringList& lines, AuthorSettings& settings);

// The six lines of the file, each ended by CR LF, in the fixed order.
QByteArray formatSettings(const AuthorSettings& settings);

// Full path of "ql20.ini" in the per-user configuration folder.
QString settingsFilePath();

// The largest settings file read; a larger one is refused.
inline constexpr std::size_t kSettingsFileLimit = 1024 * 1024;

// Reads path into settings. A missing file leaves settings as they are and returns true;
// an unreadable one, one that is no regular file (a FIFO, a device) or one larger than
// kSettingsFileLimit returns false with error set, without blocking.
bool readSettingsFile(const QString& path, AuthorSettings& settings, QString* error = nullptr);

// Writes the settings over path (temporary file + rename; creates the folder when needed).
bool writeSettingsFile(const QString& path, const AuthorSettings& settings,
                       QString* error = nullptr);

// Program and arguments for starting an editor on a file: the editor setting is split like a
// command line (it may carry options) and the file path is appended as one argument, so blanks
// in the file's path survive. Empty program when the setting is empty.
struct ProgramCall {
    QString program;
    QStringList arguments;
};
ProgramCall editorCall(const QString& editorSetting, const QString& nativeFile);

} // namespace ql::author
