// TempDir for tests that hold paths as QString: the same private folder, removed the same way
// (std::filesystem) when the test ends.
#pragma once

#include "tests/support/temp_dir.h"

#include <QString>

namespace qltest {

class QtTempDir {
public:
    // Absolute path of the folder, without a trailing slash.
    QString path() const { return QString::fromStdString(dir_.path); }
    // Path of `name` under the folder.
    QString filePath(const QString& name) const { return path() + u'/' + name; }
    // The folder was created (TempDir throws otherwise), so it is always valid.
    bool isValid() const { return true; }

private:
    TempDir dir_;
};

} // namespace qltest
