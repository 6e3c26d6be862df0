// Small publications and program folders for the setup-set tests.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <string>

#include "archive/archive.h"
#include "archive/stream.h"
#include "authoring/project/compiler.h"
#include "publication/lock_key.h"
#include "publication/options.h"
#include "publication/scrambling.h"
#include "publication/text.h"
#include "authoring/setup/setup_builder.h"
#include "tests/support/files.h"
#include "tests/support/qt_files.h"

namespace ql::setup::testing {

using qltest::readQtFile;
using qltest::writeQtFile;

inline QByteArray randomBytes(qint64 size, unsigned seed)
{
    const qltest::Bytes bytes = qltest::randomBytes(std::size_t(size), seed);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// A publication archive: the scrambled "config.ttt" with the given setup values and a stored
// member of `padding` random bytes, so that its size can be chosen.
inline void makePublication(const QString& path, const QByteArray& title, qint64 padding,
                            unsigned seed = 1, const QByteArray& installPath = "c:\\books\\garden")
{
    ql::OptionLines lines{"[TITLE]", title, "[GROUP]", "Books", "[ICON]", "Garden",
                          "[PATH]", installPath, "[SPEECH]", "Welcome", "[LANGUAGE]", "EN",
                          "[FILES]"};
    QByteArray config = ql::joinLines(lines);
    ql::scrambleConfig(config);
    ql::Archive archive;
    archive.key = ql::kPublicationKey;
    ql::MemoryStream configStream(
        std::vector<std::uint8_t>(config.begin(), config.end()));
    archive.compressStream(path.toStdString(), configStream, ql::kLzh, "config.ttt");
    const QByteArray pad = randomBytes(padding, seed);
    ql::MemoryStream padStream(std::vector<std::uint8_t>(pad.begin(), pad.end()));
    archive.compressStream(path.toStdString(), padStream, ql::kStored, "\\pad.bin");
}

// Records messages and answers steps (cancelling at step `cancelAt`, counted from 1).
class RecordingReporter : public SetupReporter {
public:
    QList<QPair<ql::MessageKind, QString>> messages;
    QStringList steps;
    int cancelAt = 0;

    void message(ql::MessageKind kind, const QString& text) override { messages.append({kind, text}); }
    bool step(const QString& text) override
    {
        steps << text;
        return cancelAt > 0 && steps.size() == cancelAt;
    }
    QString last() const { return messages.isEmpty() ? QString() : messages.last().second; }
};

} // namespace ql::setup::testing
