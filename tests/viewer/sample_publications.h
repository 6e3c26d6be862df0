// Small publications built inside tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <utility>
#include <vector>

namespace ql::test {

// One member: stored name and content; method 0 (stored) or 2 (LZH).
struct Member {
    std::string name;
    QByteArray content;
    int method = 2;
};

// Writes an archive at nativePath holding the members in order (with the publication key).
void writeArchive(const std::string& nativePath, const std::vector<Member>& members);

// A scrambled config.ttt for the given option lines (each followed by CR LF).
QByteArray scrambledConfig(const std::vector<QByteArray>& lines);

// Option lines for a typical publication; `extra` lines are appended (later keys do not override
// earlier ones, so pass replacements through `overrides`: key -> value).
std::vector<QByteArray> defaultOptionLines(const std::vector<std::pair<QByteArray, QByteArray>>& overrides = {});

// A publication with config.ttt first and then the given members.
void writePublication(const std::string& nativePath, const std::vector<Member>& members,
                      const std::vector<std::pair<QByteArray, QByteArray>>& overrides = {});

} // namespace ql::test
