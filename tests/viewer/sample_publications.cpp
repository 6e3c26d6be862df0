/*
 * Builds test publications. writePublication puts a config.ttt member first and the caller's
 * members after it, then hands them all to writeArchive, which adds each one to a single archive
 * under the publication key. config.ttt is made by defaultOptionLines, which walks a fixed table
 * of keys and emits each key as a bracketed line followed by its value. Overrides replace or drop
 * table keys, and unknown override keys are appended at the end. The lines are then scrambled by
 * scrambledConfig.
 */
#include "tests/viewer/sample_publications.h"

#include "archive/archive.h"
#include "viewer/member_index.h"
#include "publication/options.h"
#include "publication/scrambling.h"

namespace ql::test {

void writeArchive(const std::string& nativePath, const std::vector<Member>& members)
{
    // Any earlier file at the path is removed first, because each member is added by its own
    // compressStream call on that same path.
    std::remove(nativePath.c_str());
    Archive a;
    a.key = kPublicationKey;
    for (const Member& m : members) {
        MemoryStream src(std::vector<std::uint8_t>(m.content.begin(), m.content.end()));
        a.compressStream(nativePath, src, m.method, m.name);
    }
}

QByteArray scrambledConfig(const std::vector<QByteArray>& lines)
{
    QByteArray text;
    for (const QByteArray& l : lines) text += l + "\r\n";
    scrambleConfig(text);
    return text;
}

std::vector<QByteArray> defaultOptionLines(const std::vector<std::pair<QByteArray, QByteArray>>& overrides)
{
    std::vector<std::pair<QByteArray, QByteArray>> kv = {
        {"DIR", "z:\\pub\\"},       {"OPENBUT", "ON"},     {"PRINTBUT", "ON"},  {"COPYBTN", "ON"},
        {"SHOWURL", "ON"},          {"STATUS", "ON"},      {"VGA", "OFF"},      {"BLIND", "OFF"},
        {"TITLE", "Test Pub"},      {"LANGUAGE", "EN"},    {"SEARCH", "FULL"},  {"SEARCHMETHOD", "FULLTEXT"},
        {"FONTCOLOR", "clBlack"},   {"LINKCOLOR", "clBlue"}, {"BACKCOLOR", "clWhite"},
        {"FONTSIZE", "$0000000C"},  {"FONTNAME", "Times New Roman"}, {"HOME", "\\pub\\index.htm"},
    };
    std::vector<QByteArray> out;
    for (auto& [k, v] : kv) {
        bool skip = false;
        for (auto& [ok, ov] : overrides) {
            if (ok == k) {
                // The value "<absent>" drops the key entirely. Any other value replaces the
                // default in place, so the table's order is kept.
                if (ov != "<absent>") {
                    out.push_back("[" + k + "]");
                    out.push_back(ov);
                }
                skip = true;
            }
        }
        if (!skip) {
            out.push_back("[" + k + "]");
            out.push_back(v);
        }
    }
    for (auto& [ok, ov] : overrides) {
        bool known = false;
        for (auto& [k, v] : kv) known = known || k == ok;
        if (!known) {
            out.push_back("[" + ok + "]");
            // An unknown key may carry several lines: the value is split at '\n', so {"EXTRA",
            // "a\nb"} yields [EXTRA], a, b.
            for (const QByteArray& l : ov.split('\n')) out.push_back(l);
        }
    }
    return out;
}

void writePublication(const std::string& nativePath, const std::vector<Member>& members,
                      const std::vector<std::pair<QByteArray, QByteArray>>& overrides)
{
    std::vector<Member> all;
    // config.ttt always comes first and always uses method 2.
    all.push_back({"config.ttt", scrambledConfig(defaultOptionLines(overrides)), 2});
    all.insert(all.end(), members.begin(), members.end());
    writeArchive(nativePath, all);
}

} // namespace ql::test
