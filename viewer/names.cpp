/*
 * String helpers that reduce requested names and stored member names to file-name parts that can
 * be compared; lookupKey on one side and memberFileNamePart on the other decide which request
 * matches which member.
 */
#include "viewer/names.h"

namespace ql::viewer {

namespace {
QString cutAfterLast(const QString& s, QChar c)
{
    const qsizetype p = s.lastIndexOf(c);
    // The 255 limit applies at every cut, so a 300-character name with no separator also keeps
    // only its first 255 characters.
    return (p < 0 ? s : s.mid(p + 1)).left(255);
}
} // namespace

QString lookupKey(const QString& requested)
{
    QString s = cutAfterLast(requested, u'/');
    s = cutAfterLast(s, u'\\');
    s = cutAfterLast(s, u':');
    for (QChar& c : s) {
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + ('a' - 'A'));
    }
    return s;
}

std::string memberFileNamePart(const std::string& memberName)
{
    const auto p = memberName.find_last_of("\\:");
    return p == std::string::npos ? memberName : memberName.substr(p + 1);
}

std::string safeBareName(const std::string& memberName)
{
    const auto p = memberName.find_last_of("\\:/");
    std::string name = p == std::string::npos ? memberName : memberName.substr(p + 1);
    if (name == "." || name == "..") return {};
    return name;
}

QString fileNamePart(const QString& path)
{
    qsizetype p = -1;
    for (QChar c : {QChar(u'\\'), QChar(u'/'), QChar(u':')}) p = std::max(p, path.lastIndexOf(c));
    return path.mid(p + 1);
}

} // namespace ql::viewer
