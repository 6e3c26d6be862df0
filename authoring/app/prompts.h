// Everything the authoring windows ask of the person at the screen goes through AuthorPrompts:
// message boxes, file dialogs, the input box, modal windows and starting outside programs.
// The program uses QtPrompts (real dialogs); tests install their own answers.
#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace ql::author {

enum class MsgKind { Warning, Error, Information, Confirmation };
enum class MsgButtons { Ok, YesNo, OkCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct FileRequest {
    enum Mode { Open, OpenMany, Save };
    Mode mode = Open;
    QString title;
    QString filter;      // "Caption|*.a;*.b" form
    QString initialDir;  // native folder, may be empty
    QString initialName; // preset file name or mask
};

class AuthorPrompts {
public:
    virtual ~AuthorPrompts() = default;

    // A modal message box of the given kind with exactly the given buttons.
    virtual MsgResult message(QWidget* parent, MsgKind kind, const QString& text,
                              MsgButtons buttons) = 0;

    // A file dialog; returns the chosen native paths, empty when cancelled. Open modes return
    // only existing files.
    virtual QStringList chooseFiles(QWidget* parent, const FileRequest& request) = 0;

    // A one-line input box; false when cancelled.
    virtual bool inputText(QWidget* parent, const QString& caption, const QString& prompt,
                           QString& text) = 0;

    // Runs a modal window; returns its result (QDialog::Accepted or Rejected).
    virtual int execDialog(QDialog* dialog) = 0;

    // Starts a program without waiting for it; false when it could not be started.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;

    // Opens a document or address with the desktop's associated program.
    virtual bool openWithShell(const QString& nativePath) = 0;
};

// Real dialogs (QMessageBox, QFileDialog, QInputDialog, QProcess::startDetached, QDesktopServices).
class QtPrompts : public AuthorPrompts {
public:
    MsgResult message(QWidget* parent, MsgKind kind, const QString& text,
                      MsgButtons buttons) override;
    QStringList chooseFiles(QWidget* parent, const FileRequest& request) override;
    bool inputText(QWidget* parent, const QString& caption, const QString& prompt,
                   QString& text) override;
    int execDialog(QDialog* dialog) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
    bool openWithShell(const QString& nativePath) override;
};

// The prompts in use; never null (a QtPrompts until replaced). setPrompts does not take
// ownership; pass nullptr to return to the real dialogs.
AuthorPrompts& prompts();
void setPrompts(AuthorPrompts* replacement);

// Title of the tool's message boxes and application title: "Quillon HTML 2.3".
QString applicationTitle();

} // namespace ql::author
