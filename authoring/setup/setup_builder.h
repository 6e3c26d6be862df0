// The setup-set builder: sizes a list of publications with the author's choices and writes the
// set into a folder. The builder window and `qlpub setup` drive it; every message, question and
// progress step goes through a SetupReporter, so the window shows boxes and qlpub prints.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "authoring/project/prompter.h"
#include "authoring/setup/setup_set.h"

namespace ql::setup {

// How the builder talks to the person using it.
class SetupReporter {
public:
    virtual ~SetupReporter() = default;
    // A message box with an OK button (warnings, errors, the closing report).
    virtual void message(ql::MessageKind kind, const QString& text) = 0;
    // Shows the step text and lets pending input through; returns true when the run is to be
    // cancelled (the Cancel button was pressed).
    virtual bool step(const QString& text) = 0;
};

// The builder's values that outlive one builder window (0 when the program starts).
struct BuilderState {
    qint64 minimumSize = 0;    // as last computed by sizes()
    qint64 usableDiskSize = 0; // disk size minus kDiskReserve, as last accepted or parsed
};
BuilderState& builderState();

enum class WriteOutcome {
    NotStarted, // a check failed (reported); nothing was written
    Completed,  // every file written
    Failed,     // finished, but some files could not be written (reported)
    Cancelled,  // stopped by the person; what was written so far stays
};

class SetupBuilder {
public:
    // programFolder: native folder holding qlviewer and, when present, setup.
    SetupBuilder(const QString& programFolder, SetupReporter& reporter);

    // The publications: drive-form or native paths, in list order (duplicates allowed).
    QStringList publications;
    SetupChoices choices;

    // The sizes for the information lines; updates builderState().minimumSize. With several
    // disks it checks the disk size as well (reporting a bad one).
    SizeReport sizes();
    // Checks the disk-size text against the minimum; reports 199 or 200 on failure.
    bool checkDiskSize();
    // Warnings about publications without setup information, in list order.
    QStringList warnings() const;

    // Everything before the folder is asked for: the disk size and a non-empty list. Reports.
    bool readyToWrite();
    // Writes the set into `targetFolder` (native, existing): the free-space check, the program
    // files, then the publications copied or split. Reports the outcome.
    WriteOutcome write(const QString& targetFolder);

    // Native path of a list entry (resolved ignoring case), and its file name as listed.
    static QString nativePath(const QString& entry);
    static QString listedFileName(const QString& entry);

private:
    bool stepOrCancel(const QString& text);
    bool copyFile(const QString& source, const QString& target);
    bool compressProgram(const QString& source, const QString& targetFolder);

    QString programFolder_;
    SetupReporter& reporter_;
};

// Copies a file through a kBlockSize buffer into a temporary file beside the target, which then
// replaces the target: a failed copy leaves no partial file. False when either side fails.
bool copyWholeFile(const QString& source, const QString& target, QString* error = nullptr);

} // namespace ql::setup
