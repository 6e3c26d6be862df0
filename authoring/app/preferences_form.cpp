/*
 * Lays out the preferences window as three captioned rows over a right-aligned OK and Cancel pair;
 * only the HTML editor row and the bitmap editor row carry a Select button. Each Select click
 * hands its row's line edit to selectProgram, which opens one file request through the shared
 * prompts and puts the chosen path in that edit. OK and Cancel only end the dialog, leaving the
 * fields for the caller to read.
 */
#include "authoring/app/preferences_form.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "authoring/app/prompts.h"

namespace ql::author {

namespace {

// The edit has stretch 1 and so fills the row beside the optional button; with a null button the
// edit fills the whole group.
QGroupBox* makeGroup(QWidget* parent, const QString& caption, QLineEdit* edit, QPushButton* button)
{
    auto* group = new QGroupBox(caption, parent);
    auto* row = new QHBoxLayout(group);
    row->addWidget(edit, 1);
    if (button)
        row->addWidget(button);
    return group;
}

} // namespace

TFPRefer::TFPRefer(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FPRefer"));
    setWindowTitle(QStringLiteral("Preferences"));

    editor = new QLineEdit(this);
    editor->setObjectName(QStringLiteral("editor"));
    bitmap = new QLineEdit(this);
    bitmap->setObjectName(QStringLiteral("bitmap"));
    filter = new QLineEdit(this);
    filter->setObjectName(QStringLiteral("filter"));
    filter->setToolTip(
        QStringLiteral("Default type files: *.htm;*.gif;*.jpg;*.png;*.bmp;*.mid;*.wav"));

    // A and B are the Select buttons of the HTML editor row and the bitmap editor row; their
    // clicks reach AClick and BClick.
    A = new QPushButton(QStringLiteral("Select"), this);
    A->setObjectName(QStringLiteral("A"));
    A->setToolTip(QStringLiteral("Select your preferred HTML editor"));
    B = new QPushButton(QStringLiteral("Select"), this);
    B->setObjectName(QStringLiteral("B"));
    B->setToolTip(QStringLiteral("Select your preferred bitmap editor"));

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    // Enter in any field presses OK.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeGroup(this, QStringLiteral("HTML Editor:"), editor, A));
    layout->addWidget(makeGroup(this, QStringLiteral("Bitmap Editor:"), bitmap, B));
    layout->addWidget(makeGroup(this, QStringLiteral("Filter files:"), filter, nullptr));
    layout->addLayout(buttons);
    // Opens 420 wide and only as tall as the rows need.
    resize(420, sizeHint().height());

    connect(A, &QPushButton::clicked, this, &TFPRefer::AClick);
    connect(B, &QPushButton::clicked, this, &TFPRefer::BClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TFPRefer::AClick()
{
    selectProgram(editor);
}

void TFPRefer::BClick()
{
    selectProgram(bitmap);
}

void TFPRefer::selectProgram(QLineEdit* target)
{
    FileRequest request;
    request.mode = FileRequest::Open;
    // Programs on this platform carry no extension: every file is offered.
    request.filter = QStringLiteral("Executables|*");
    const QStringList chosen = prompts().chooseFiles(this, request);
    // An empty list, as after Cancel, keeps the old text; of several chosen files only the first
    // counts.
    if (!chosen.isEmpty())
        target->setText(chosen.first()); // kept as chosen: native program paths are case-sensitive
}

} // namespace ql::author
