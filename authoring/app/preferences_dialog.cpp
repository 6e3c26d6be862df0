/*
 * Builds the preferences window as three captioned rows, each a line edit taking the spare width,
 * two of them with a Select button, above a right-aligned OK and Cancel pair. The Select buttons
 * pass their own field to selectProgram, which asks the shared prompts for one file and writes its
 * path into that field. OK and Cancel only accept or reject the dialog, so whatever the caller put
 * in the fields stays until a choice replaces it.
 */
#include "authoring/app/preferences_dialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "authoring/app/prompts.h"

namespace ql::author {

namespace {

// Wraps one field in a captioned group box. The edit gets stretch factor 1, so it takes all the
// width the button leaves, and a null button gives a row holding the edit alone, as the filter row
// uses.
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

PreferencesDialog::PreferencesDialog(QWidget* parent)
    : QDialog(parent)
{
    // Each widget gets a fixed object name, so findChild can look it up by that name.
    setObjectName(QStringLiteral("preferencesDialog"));
    setWindowTitle(QStringLiteral("Preferences"));

    editorEdit = new QLineEdit(this);
    editorEdit->setObjectName(QStringLiteral("editorEdit"));
    bitmapEditorEdit = new QLineEdit(this);
    bitmapEditorEdit->setObjectName(QStringLiteral("bitmapEditorEdit"));
    filterEdit = new QLineEdit(this);
    filterEdit->setObjectName(QStringLiteral("filterEdit"));
    filterEdit->setToolTip(
        QStringLiteral("Default type files: *.htm;*.gif;*.jpg;*.png;*.bmp;*.mid;*.wav"));

    chooseEditorButton = new QPushButton(QStringLiteral("Select"), this);
    chooseEditorButton->setObjectName(QStringLiteral("chooseEditorButton"));
    chooseEditorButton->setToolTip(QStringLiteral("Select your preferred HTML editor"));
    chooseBitmapEditorButton = new QPushButton(QStringLiteral("Select"), this);
    chooseBitmapEditorButton->setObjectName(QStringLiteral("chooseBitmapEditorButton"));
    chooseBitmapEditorButton->setToolTip(QStringLiteral("Select your preferred bitmap editor"));

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    // Being the default button, OK is pressed by Enter from any field.
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeGroup(this, QStringLiteral("HTML Editor:"), editorEdit, chooseEditorButton));
    layout->addWidget(makeGroup(this, QStringLiteral("Bitmap Editor:"), bitmapEditorEdit, chooseBitmapEditorButton));
    layout->addWidget(makeGroup(this, QStringLiteral("Filter files:"), filterEdit, nullptr));
    layout->addLayout(buttons);
    // Width 420 with the height the three rows and the button row need.
    resize(420, sizeHint().height());

    connect(chooseEditorButton, &QPushButton::clicked, this, &PreferencesDialog::chooseEditor);
    connect(chooseBitmapEditorButton, &QPushButton::clicked, this, &PreferencesDialog::chooseBitmapEditor);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void PreferencesDialog::chooseEditor()
{
    selectProgram(editorEdit);
}

void PreferencesDialog::chooseBitmapEditor()
{
    selectProgram(bitmapEditorEdit);
}

void PreferencesDialog::selectProgram(QLineEdit* target)
{
    FileRequest request;
    request.mode = FileRequest::Open;
    // Programs on this platform carry no extension: every file is offered.
    request.filter = QStringLiteral("Executables|*");
    const QStringList chosen = prompts().chooseFiles(this, request);
    // A cancelled dialog returns an empty list and leaves the field as it was. When several files
    // come back, only the first is used.
    if (!chosen.isEmpty())
        target->setText(chosen.first()); // kept as chosen: native program paths are case-sensitive
}

} // namespace ql::author
