// Small helpers shared by the project tests: temporary publication folders and a prompter that
// records messages and answers questions from a script.
#pragma once

#include "publication/options.h"
#include "platform/paths.h"
#include "authoring/project/prompter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include "tests/support/qt_temp_dir.h"

#include <functional>
#include <vector>

namespace qltest {

struct Shown {
    ql::MessageKind kind;
    int id;
    QString text;
    bool question;
};

class RecordingPrompter : public ql::ProjectPrompter {
public:
    std::vector<Shown> shown;
    std::function<bool(int id, const QString& text)> answer = [](int, const QString&) { return true; };

    void message(ql::MessageKind kind, int id, const QString& text) override {
        shown.push_back({kind, id, text, false});
    }
    bool ask(ql::MessageKind kind, int id, const QString& text) override {
        shown.push_back({kind, id, text, true});
        return answer(id, text);
    }
    std::vector<int> ids() const {
        std::vector<int> v;
        for (const auto& s : shown) v.push_back(s.id);
        return v;
    }
};

// Writes a file (creating its folders) under `root`; `rel` uses '/'.
inline void writeFile(const QString& root, const QString& rel, const QByteArray& bytes) {
    const QString full = root + "/" + rel;
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write fixture");
    f.write(bytes);
}

// Drive form of a native folder, lower case, with a trailing backslash.
inline QString driveFolder(const QString& native) {
    QString d = QString::fromStdString(ql::platform::toDriveForm(native.toStdString(), true));
    if (!d.endsWith('\\')) d += '\\';
    return d;
}

} // namespace qltest
