// The archive library's error vocabulary. Every error the library raises is one of these; each
// archive exception carries its fixed message, file errors name the file and the failing call.
#pragma once

#include <stdexcept>
#include <string>

namespace ql {

// Base of everything the archive library throws.
class EArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file system call failed (open, create, read, write, seek, truncate, rename, mkdir).
// The message names the path and the reason.
class EFileError : public EArchiveError {
public:
    using EArchiveError::EArchiveError;
};

// Writing failed (short write, no space, I/O error). Operations that write an archive report it
// as EInsufficientDiskSpace with their own message; elsewhere it reaches the caller as is.
class EWriteError : public EFileError {
public:
    using EFileError::EFileError;
};

class EUnrecognizedCompressionMethod : public EArchiveError {
public:
    EUnrecognizedCompressionMethod() : EArchiveError("Unrecognized compression method in header") {}
};
class EInvalidHeader : public EArchiveError {
public:
    EInvalidHeader() : EArchiveError("Can't recognize compressed file header") {}
    explicit EInvalidHeader(const std::string& detail) : EArchiveError(detail) {}
};
class EInvalidHeaderArchiveType : public EArchiveError {
public:
    EInvalidHeaderArchiveType() : EArchiveError("Archive type must be caMulti") {}
};
class EBadChecksum : public EArchiveError {
public:
    EBadChecksum() : EArchiveError("Bad checksum during expansion -- data may be invalid") {}
};
class EInvalidKey : public EArchiveError {
public:
    EInvalidKey() : EArchiveError("File locked -- valid key required") {}
};
class EInsufficientDiskSpace : public EArchiveError {
public:
    using EArchiveError::EArchiveError;
};

} // namespace ql
