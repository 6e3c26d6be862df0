/*
 * Builds the non-modal find dialog: a prompt label above a text field with Find Next beside it,
 * and Match case beside Cancel below. Find Next stays disabled while the text is empty. A press
 * calls onFindNext only when that callback is set, and the owner then reads text() and matchCase()
 * to search.
 */
#include "viewer/find_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ql::viewer {

FindDialog::FindDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("findDialog"));
    setModal(false);
    auto* grid = new QGridLayout(this);
    prompt_ = new QLabel(this);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("findText"));
    // Search texts are limited to 255 characters.
    text_->setMaxLength(255);
    // The prompt's mnemonic moves focus to the text field.
    prompt_->setBuddy(text_);
    matchCase_ = new QCheckBox(this);
    matchCase_->setObjectName(QStringLiteral("matchCase"));
    findNext_ = new QPushButton(this);
    findNext_->setObjectName(QStringLiteral("findNext"));
    // As the default button, Find Next is pressed by Enter in the text field.
    findNext_->setDefault(true);
    cancel_ = new QPushButton(this);
    cancel_->setObjectName(QStringLiteral("findCancel"));
    grid->addWidget(prompt_, 0, 0, 1, 2);
    grid->addWidget(text_, 1, 0);
    grid->addWidget(findNext_, 1, 1);
    grid->addWidget(matchCase_, 2, 0);
    grid->addWidget(cancel_, 2, 1);
    connect(findNext_, &QPushButton::clicked, this, [this] {
        // Checked again here so an unset callback or an empty search never runs, whatever
        // triggered the click.
        if (onFindNext && !text_->text().isEmpty()) onFindNext();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(text_, &QLineEdit::textChanged, this, [this](const QString& t) { findNext_->setEnabled(!t.isEmpty()); });
    // Starts disabled because the initially empty field emits no textChanged to disable it.
    findNext_->setEnabled(false);
    setTexts(QStringLiteral("Find"), QString(), QStringLiteral("Match case"), QStringLiteral("Next"), QStringLiteral("Cancel"));
}

void FindDialog::setTexts(const QString& caption, const QString& prompt, const QString& matchCase, const QString& findNext,
                          const QString& cancel)
{
    setWindowTitle(caption);
    prompt_->setText(prompt);
    // An empty prompt hides the label, so the grid's first row takes no space.
    prompt_->setVisible(!prompt.isEmpty());
    matchCase_->setText(matchCase);
    findNext_->setText(findNext);
    cancel_->setText(cancel);
}

QString FindDialog::text() const { return text_->text(); }
bool FindDialog::matchCase() const { return matchCase_->isChecked(); }
void FindDialog::setText(const QString& text) { text_->setText(text); }

} // namespace ql::viewer
