/*
 * Implements the frame's plain rules: caption and dialog-filter text, the "ql20.ini" settings
 * format and its file I/O, and editor command lines. Reading runs readSettingsFile, then
 * splitLines, then parseSettings, which asks optionValue for each key. Writing runs
 * formatSettings, then writeSettingsFile, so a file written here reads back to the same three
 * values. No function keeps state between calls.
 */
#include "authoring/app/app_logic.h"

#include "authoring/project/file_tree.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace ql::author {

QString publicationCaption(const QString& projectFile, const QString& publicationDir)
{
    if (projectFile.isEmpty())
        return QString();
    // Example: "/p/site.qlp" and "/pub" give "site.qlp | /pub".
    return ql::fileNamePart(projectFile) + QStringLiteral(" | ") + publicationDir;
}

QString qtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Parts are taken in caption/mask pairs, so "Html|*.htm;*.html|All|*.*" gives "Html (*.htm
    // *.html);;All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts.at(i + 1);
        masks.replace(u';', u' ');
        out << parts.at(i) + QStringLiteral(" (") + masks + u')';
    }
    // A part left over at the end has no mask and becomes an entry of its own: "A|*.a|B" gives "A
    // (*.a);;B".
    if (parts.size() % 2 == 1 && !parts.last().isEmpty())
        out << parts.last();
    return out.join(QStringLiteral(";;"));
}

QString AuthorSettings::defaultFileFilter()
{
    return QStringLiteral("*.htm;*.html;*.gif;*.jpg;*.jpeg;*.png;*.bmp;*.mid;*.wav;*.ttf");
}

QString optionValue(const QString& key, const QStringList& lines)
{
    const QString keyLine = u'[' + key + u']';
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only the first match counts, and the comparison is case-sensitive, so a line
        // "[htmleditor]" does not match the key "HTMLEDITOR".
        if (lines.at(i) == keyLine)
            return i + 1 < lines.size() ? lines.at(i + 1) : QString();
    }
    return QString();
}

QStringList splitLines(const QByteArray& bytes)
{
    QStringList lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        const bool last = end < 0;
        if (last)
            end = bytes.size();
        qsizetype stop = end;
        if (stop > pos && bytes.at(stop - 1) == '\r')
            --stop;
        lines << QString::fromUtf8(bytes.constData() + pos, stop - pos);
        // A final newline ends the loop with pos equal to the size, so "a\r\nb\r\n" gives two
        // lines and no trailing empty one, while "a\n\nb" keeps its empty middle line.
        pos = end + 1;
    }
    return lines;
}

void parseSettings(const QStringList& lines, AuthorSettings& settings)
{
    // A missing key yields an empty value here, so the editor settings are cleared even when the
    // file does not name them.
    settings.htmlEditor = optionValue(QStringLiteral("HTMLEDITOR"), lines);
    settings.bitmapEditor = optionValue(QStringLiteral("BITMAPEDITOR"), lines);
    const QString filter = optionValue(QStringLiteral("FILTER32"), lines);
    if (!filter.isEmpty())
        settings.fileFilter = filter;
}

QByteArray formatSettings(const AuthorSettings& settings)
{
    QByteArray out;
    const auto add = [&out](const QString& line) {
        out += line.toUtf8();
        // CR LF is written, and splitLines removes the CR again on reading.
        out += "\r\n";
    };
    add(QStringLiteral("[HTMLEDITOR]"));
    add(settings.htmlEditor);
    add(QStringLiteral("[BITMAPEDITOR]"));
    add(settings.bitmapEditor);
    add(QStringLiteral("[FILTER32]"));
    add(settings.fileFilter);
    return out;
}

QString settingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/ql20.ini");
}

bool readSettingsFile(const QString& path, AuthorSettings& settings, QString* error)
{
    if (!QFileInfo::exists(path))
        return true;
    // Only a regular file of a sensible size: a FIFO would block the program before its window
    // shows, a device such as /dev/zero would never end.
    std::string bytes;
    // On failure, errno is read straight after the call to describe the cause.
    if (!ql::platform::readSmallFile(QFile::encodeName(path).toStdString(), kSettingsFileLimit, bytes)) {
        if (error)
            *error = path + QStringLiteral(": ") + QString::fromStdString(ql::platform::errorText(errno));
        return false;
    }
    parseSettings(splitLines(QByteArray::fromStdString(bytes)), settings);
    return true;
}

bool writeSettingsFile(const QString& path, const AuthorSettings& settings, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // QSaveFile writes to a temporary file, and only commit() replaces path, so a failure at any
    // step leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(formatSettings(settings)) < 0
        || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

ProgramCall editorCall(const QString& editorSetting, const QString& nativeFile)
{
    ProgramCall call;
    // A setting naming an existing program is taken whole (its path may hold blanks);
    // otherwise it is a command line that may carry options.
    QStringList parts = QFileInfo(editorSetting).isFile()
        ? QStringList{editorSetting}
        : QProcess::splitCommand(editorSetting);
    if (parts.isEmpty())
        return call;
    call.program = parts.takeFirst();
    call.arguments = parts;
    call.arguments << nativeFile;
    return call;
}

} // namespace ql::author
