// The archive library's error vocabulary. Every error the library raises is one of these; each
// archive exception carries its fixed message, file errors name the file and the failing call.
#pragma once

#include <stdexcept>
#include <string>

namespace ql {

// Base of everything the archive library throws.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file system call failed (open, create, read, write, seek, truncate, rename, mkdir).
// The message names the path and the reason.
class FileError : public ArchiveError {
public:
    using ArchiveError::ArchiveError;
};

// Writing failed (short write, no space, I/O error). Operations that write an archive report it
// as InsufficientDiskSpace with their own message; elsewhere it reaches the caller as is.
class WriteError : public FileError {
public:
    using FileError::FileError;
};

class UnrecognizedMethod : public ArchiveError {
public:
    UnrecognizedMethod() : ArchiveError("Unrecognized compression method in header") {}
};
class InvalidHeader : public ArchiveError {
public:
    InvalidHeader() : ArchiveError("Can't recognize compressed file header") {}
    explicit InvalidHeader(const std::string& detail) : ArchiveError(detail) {}
};
class InvalidArchiveType : public ArchiveError {
public:
    InvalidArchiveType() : ArchiveError("Archive type must be caMulti") {}
};
class BadChecksum : public ArchiveError {
public:
    BadChecksum() : ArchiveError("Bad checksum during expansion -- data may be invalid") {}
};
class InvalidKey : public ArchiveError {
public:
    InvalidKey() : ArchiveError("File locked -- valid key required") {}
};
class InsufficientDiskSpace : public ArchiveError {
public:
    using ArchiveError::ArchiveError;
};

} // namespace ql
