// Name rules the viewer uses to turn requests from the rendering component into archive members.
#pragma once

#include <QString>
#include <string>

namespace ql::viewer {

// The lookup key of a requested name: the text after the last "/", then after the last "\",
// then after the last ":", each cut keeping at most 255 characters, with A-Z lower-cased (other
// letters are left alone, as the compiler stores names lower-cased the same way).
QString lookupKey(const QString& requested);

// The file-name part of a stored member name: the text after its last "\" or ":" (the whole name
// when it has neither). Used for matching requests against members.
std::string memberFileNamePart(const std::string& memberName);

// A name that is safe to create inside a folder for a stored member: the file-name part with
// anything up to a "/" removed as well, so a hostile name cannot climb out of the folder.
// Empty when nothing usable is left ("", "." or "..").
std::string safeBareName(const std::string& memberName);

// The file-name part of a path given in either drive form or native form (after the last "\",
// "/" or ":"). Used for HOME, whose value is a drive-form path.
QString fileNamePart(const QString& path);

} // namespace ql::viewer
