// Links that start a program or name a file outside the publication.
//
// A publication is data from elsewhere: a link that starts a program never runs it behind the
// reader's back. The window asks first (program and arguments shown, "Run" / "Cancel"), and
// ProgramPermissions keeps the answer per program while the publication stays open. Programs
// are started directly with their argument list, never through a shell.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace ql::viewer {

// A local file a link names: a native absolute path, a drive-form path ("z:\usr\bin\tool") or a
// path relative to `baseFolder` (the folder of the open publication). Returns the native path of
// an existing file, or "".
QString resolveLinkedFile(const QString& linkPath, const QString& baseFolder);

// Whether `linkPath` names an executable program file (not a folder) on this machine.
bool isExecutableFile(const QString& linkPath, const QString& baseFolder);

struct ProgramCall {
    QString program;        // native path of the program
    QStringList arguments;  // the link's parameters, split as a command line would be
    bool operator==(const ProgramCall&) const = default;
};

// The program a program link starts: the file the path names, or, when it names none, the
// program of that file name on the search path. nullopt when there is no such program (the link
// then does nothing visible). The parameters are split with QProcess::splitCommand.
std::optional<ProgramCall> resolveProgramLink(const QString& path, const QString& parameters, const QString& baseFolder);

// The reader's answers to "Run this program?", per program, for the open publication.
class ProgramPermissions {
public:
    enum class Answer { NotAsked, Run, Refuse };
    Answer answer(const QString& program) const { return answers_.value(program, Answer::NotAsked); }
    void remember(const QString& program, bool run) { answers_.insert(program, run ? Answer::Run : Answer::Refuse); }
    void clear() { answers_.clear(); } // another publication was opened
private:
    QHash<QString, Answer> answers_;
};

} // namespace ql::viewer
