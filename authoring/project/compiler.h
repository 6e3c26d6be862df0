// Compiling a project into a publication archive (".htz").
//
// Members, in this order: "config.ttt" (the option list with "[COMPRESSION]", scrambled, LZH),
// every file of the tree in entry order (pages read into memory, scanned for keywords and stored
// with LZH under their path without drive letter and colon; other files straight from disk with
// their DOS date and attributes, LZH or stored by extension), then "index.ttt" and
// "indexPal.ttt" when keyword search is on and a page had keywords.
//
// Files are coded on several threads at once, but members are appended strictly in tree order,
// so the archive's bytes are the same whatever the number of threads. Every question and message
// goes through the ProjectPrompter; progress and cancel through the CompileObserver, both on the
// calling thread.
#pragma once

#include "publication/lock_key.h"

#include <QString>

#include <cstdint>

namespace ql {

class Project;
class ProjectPrompter;

// Method for a tree file: in mode 1, 2 (LZH) for ".htm", ".html" (any case), ".txt", ".ttf" and
// ".bmp", else 0 (stored); in any other mode 2.
int compressionMethod(const QString& path, int mode = 1);
// True for a page (".htm" or ".html", any case): read into memory and scanned for keywords.
bool isPagePath(const QString& path);

// The status line shown before each file: "File n of t" CR LF "Please wait".
QString compileStatusText(int number, int total);

// The compile target for a chosen name (drive form): the extension forced to ".htz" the way the
// save dialog's name is corrected, lower-cased, and every blank of the file-name part replaced
// by "_". Dots in folder names are left alone.
QString compileTargetName(const QString& chosen);
// Forces an extension: no dot in the file name gives name + ext; a different extension is
// replaced (the name is cut at the first dot of its file-name part); all lower-cased.
QString forceExtension(const QString& name, const QString& ext);

// Progress and cancel. Called on the compiling thread only.
class CompileObserver {
public:
    virtual ~CompileObserver() = default;
    // The progress panel appears (after config.ttt was written); `total` is leafCount.
    virtual void started(int total) { (void)total; }
    // Before file `number` is added: show compileStatusText and let pending input through
    // (this is when a Cancel click takes effect).
    virtual void fileStarting(int number, int total, const QString& path) {
        (void)number, (void)total, (void)path;
    }
    // After the file's member was appended; `inputBytes` counts every source byte so far.
    virtual void fileDone(int number, int total, std::int64_t inputBytes) {
        (void)number, (void)total, (void)inputBytes;
    }
    // Called about every 50 ms while the compile waits for a member still being coded on
    // another thread, so a window can let pending input through meanwhile.
    virtual void waiting() {}
    // Polled once per existing file after fileStarting; true cancels (the target stays as it was).
    virtual bool cancelRequested() { return false; }
    // The progress panel goes away (every ending passes here once it was shown).
    virtual void ended() {}
};

struct CompileSettings {
    int mode = 1;        // written as "[COMPRESSION]"
    int jobs = 0;        // threads coding members; 0 or less means one per processor
    std::int32_t key = kPublicationKey;
};

enum class CompileOutcome {
    Finished,        // archive complete (message 16 was asked)
    Cancelled,       // cancel requested: the target left as it was, message 7
    StoppedMissing,  // "No" to a missing file: archive kept as written so far, message 7
    Failed,          // a file or archive error: message 172 or the archive's message
};

struct CompileResult {
    CompileOutcome outcome = CompileOutcome::Failed;
    bool openViewer = false;      // "Yes" to message 16
    bool keywordIndex = false;    // index.ttt and indexPal.ttt were written
    int filesAdded = 0;
    int filesSkipped = 0;         // missing files the author chose to skip
    std::int64_t inputBytes = 0;
    QString error;                // the failure's message, for Failed
};

// Compiles `project` into `archivePath` (drive form or native). The archive is written beside
// the target (locked: a second compile of the same target fails, saying it is in use) and
// replaces it only when complete, or when stopped at a missing file; a cancelled or failed
// compile leaves an existing target as it was.
CompileResult compile(const Project& project, const QString& archivePath,
                      const CompileSettings& settings, ProjectPrompter& prompter,
                      CompileObserver* observer = nullptr);

} // namespace ql
