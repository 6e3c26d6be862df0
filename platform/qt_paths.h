// QString forms of the drive-form <-> native conversions of paths.h, for the layers that hold
// paths as QString. Header-only, so qlplatform itself stays free of Qt; every conversion is the
// one in paths.cpp.
//
// Names say which kind of path a function takes: `drivePath` is drive form, `nativePath` is a
// path of this machine, `anyFormPath` may be either (told apart by platform::isDriveForm).
#pragma once

#include "platform/paths.h"

#include <QString>

namespace ql::platform {

// The native path for a path in either form, resolved on disk ignoring ASCII case; empty for a
// path on another drive (and for an empty path).
inline QString nativePath(const QString& anyFormPath) {
    const auto native = resolve(anyFormPath.toStdString());
    return native ? QString::fromStdString(*native) : QString();
}

// The lower-case drive form of a native path (a relative one is made absolute).
inline QString driveFormPath(const QString& nativePath) {
    return QString::fromStdString(toDriveForm(nativePath.toStdString(), true));
}

// How a bare name ("out.htz", no drive, no slash or backslash) counts: as drive form relative to
// the current folder (isDriveForm), or as native, as for paths typed on a command line
// (hasDriveFormMarks).
enum class BareName { DriveForm, Native };

// The lower-case drive form of a path in either form: a drive-form path has its ASCII letters
// lowered, a native one is converted.
inline QString lowerDriveFormPath(const QString& anyFormPath, BareName bareName = BareName::DriveForm) {
    const std::string path = anyFormPath.toStdString();
    const bool driveForm = bareName == BareName::DriveForm ? isDriveForm(path) : hasDriveFormMarks(path);
    return QString::fromStdString(driveForm ? toLowerAscii(path) : toDriveForm(path, true));
}

} // namespace ql::platform
