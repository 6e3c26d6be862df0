// File helpers for tests that hold paths as QString and bytes as QByteArray.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace qltest {

// Writes `bytes` to `path`, creating the folders on the way. Returns false when it cannot.
inline bool writeQtFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The whole file, or empty when it cannot be read.
inline QByteArray readQtFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace qltest
