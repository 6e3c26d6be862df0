/*
 * Supplies the real dialogs behind the AuthorPrompts interface and the switch that lets another
 * implementation stand in for them. Each method that opens a modal window first creates a
 * CursorPause, which removes every override cursor while the window is open and pushes the same
 * number of wait cursors back afterwards, so a question asked during a busy step shows the normal
 * pointer. prompts() returns the object installed by setPrompts when there is one, and otherwise a
 * single function-local QtPrompts. The installed object is never owned or deleted here.
 */
#include "authoring/app/prompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

#include "authoring/app/app_logic.h"

namespace ql::author {

namespace {

// Not owned. While it is null, prompts() returns the real dialogs.
AuthorPrompts* g_replacement = nullptr;

// Restores the normal cursor while a question is open: questions never show the hourglass.
class CursorPause {
public:
    // Pops the whole override-cursor stack and counts the layers. For example, a wait cursor set
    // inside another wait cursor gives count_ 2.
    CursorPause()
    {
        while (QApplication::overrideCursor()) {
            QApplication::restoreOverrideCursor();
            ++count_;
        }
    }
    // Pushes one wait cursor back for each layer removed, so the caller's later
    // restoreOverrideCursor calls still balance.
    ~CursorPause()
    {
        for (int i = 0; i < count_; ++i)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    CursorPause(const CursorPause&) = delete;
    CursorPause& operator=(const CursorPause&) = delete;

private:
    int count_ = 0;
};

} // namespace

QString applicationTitle()
{
    return QStringLiteral("Quillon HTML 2.3");
}

// Maps the kind to an icon. Any button set other than YesNo or OkCancel shows Ok alone.
MsgResult QtPrompts::message(QWidget* parent, MsgKind kind, const QString& text,
                             MsgButtons buttons)
{
    CursorPause pause;
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case MsgKind::Warning: icon = QMessageBox::Warning; break;
    case MsgKind::Error: icon = QMessageBox::Critical; break;
    case MsgKind::Information: icon = QMessageBox::Information; break;
    case MsgKind::Confirmation: icon = QMessageBox::Question; break;
    }
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    if (buttons == MsgButtons::YesNo)
        set = QMessageBox::Yes | QMessageBox::No;
    else if (buttons == MsgButtons::OkCancel)
        set = QMessageBox::Ok | QMessageBox::Cancel;
    QMessageBox box(icon, applicationTitle(), text, set, parent);
    // Yes, No and Cancel map directly. Ok, and a box closed any other way, falls through to the
    // per-set answer below.
    switch (box.exec()) {
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    default: break;
    }
    // Closing the box with the window's close button counts as its "no" answer.
    if (buttons == MsgButtons::YesNo)
        return MsgResult::No;
    if (buttons == MsgButtons::OkCancel)
        return MsgResult::Cancel;
    return MsgResult::Ok;
}

QStringList QtPrompts::chooseFiles(QWidget* parent, const FileRequest& request)
{
    CursorPause pause;
    QFileDialog dialog(parent, request.title, request.initialDir, qtFileFilter(request.filter));
    switch (request.mode) {
    case FileRequest::Open: dialog.setFileMode(QFileDialog::ExistingFile); break;
    case FileRequest::OpenMany: dialog.setFileMode(QFileDialog::ExistingFiles); break;
    case FileRequest::Save:
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The caller asks its own replace question.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        break;
    }
    // Only a plain name is preselected. A mask such as "*.htm;*.html" is left out, because
    // selectFile would treat it as a file name.
    if (!request.initialName.isEmpty() && !request.initialName.contains(u'*'))
        dialog.selectFile(request.initialName);
    // A cancelled dialog returns an empty list, which callers read as "nothing chosen".
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

bool QtPrompts::inputText(QWidget* parent, const QString& caption, const QString& prompt,
                          QString& text)
{
    CursorPause pause;
    bool ok = false;
    const QString answer =
        QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &ok);
    // On cancel the caller's text is left unchanged.
    if (ok)
        text = answer;
    return ok;
}

int QtPrompts::execDialog(QDialog* dialog)
{
    CursorPause pause;
    return dialog->exec();
}

bool QtPrompts::startProgram(const QString& program, const QStringList& arguments)
{
    // Returns at once without waiting. The result only says whether the process could be started.
    return QProcess::startDetached(program, arguments);
}

bool QtPrompts::openWithShell(const QString& nativePath)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(nativePath));
}

AuthorPrompts& prompts()
{
    // Created on first use and kept for the life of the program, so a replacement can be removed
    // at any time and the real dialogs come back.
    static QtPrompts real;
    return g_replacement ? *g_replacement : real;
}

void setPrompts(AuthorPrompts* replacement)
{
    g_replacement = replacement;
}

} // namespace ql::author
