// Option lines: the line format shared by project files, "config.ttt" and the authoring tool's
// settings file.
//
// An option list is an ordered list of 8-bit lines (no CR/LF inside a line): a key line such as
// "[TITLE]" followed by its value line, or a heading such as "[FIND_EXCLUSION]" followed by a run
// of item lines.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ql {

// One option list: 8-bit lines, in order.
using OptionLines = QList<QByteArray>;

// --- Key lookup ------------------------------------------------------------------------------
// `name` is the key without brackets ("TITLE"). A key line matches only when the whole line
// equals "[" + name + "]", letter case included; the first match wins (a value line that happens
// to look like a key line takes part too).

// The line after the first matching key line; empty when no line matches or the match is last.
QByteArray optionValue(const OptionLines& lines, const char* name);
QString optionValue(const QStringList& lines, const QString& name);

// True exactly when optionValue gives "ON".
bool optionIsOn(const OptionLines& lines, const char* name);
bool optionIsOn(const QStringList& lines, const QString& name);

// "ON" for true, "OFF" for false: how a switch is written.
QByteArray onOffWord(bool on);

// --- Splitting and joining -------------------------------------------------------------------

// Splits restored config text into lines the way the viewer reads it: a line ends at each CR and
// the byte after the CR (the LF) is skipped; a last unterminated part counts when not empty.
OptionLines splitConfigLines(const QByteArray& text);

// Every line followed by CR LF.
QByteArray joinLines(const OptionLines& lines);

// Splits file text into lines at CR, LF or CR LF (how a project file, a settings file or
// "indexPal.ttt" is read); a last unterminated part counts when not empty.
OptionLines splitTextLines(const QByteArray& text);

} // namespace ql
