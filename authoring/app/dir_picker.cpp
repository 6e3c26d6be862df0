/*
 * Builds the TFseldir folder picker: a tree over a folders-only file system model, a one-entry
 * drive box, and OK, Cancel and Make Dir buttons. current_ holds the chosen folder and is written
 * by the tree's current-item handler, by setSelectedFolder and, through it, by makedirbtnClick.
 * Because the model reads folders in the background, the directoryLoaded handler applies current_
 * to the tree again once that folder's entries exist. OK and Cancel only close the dialog; the
 * caller then reads selectedFolder().
 */
#include "authoring/app/dir_picker.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "strings/authoring_texts.h"
#include "authoring/app/prompts.h"

namespace ql::author {

TFseldir::TFseldir(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Fseldir"));
    model_ = new QFileSystemModel(this);
    // Only folders and drives are listed, without "." and "..", so files never appear.
    model_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QDir::rootPath());

    DirectoryListBox1 = new QTreeView(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setModel(model_);
    // Column 0 holds the name; the other model columns are hidden.
    for (int column = 1; column < model_->columnCount(); ++column)
        DirectoryListBox1->hideColumn(column);
    DirectoryListBox1->header()->hide();

    // This platform has one drive: the file system root, shown as "z:".
    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->addItem(QStringLiteral("z:"), QDir::rootPath());

    POK = new QPushButton(ql::authoringText(140), this);
    POK->setObjectName(QStringLiteral("POK"));
    POK->setDefault(true);
    PCancel = new QPushButton(ql::authoringText(79), this);
    PCancel->setObjectName(QStringLiteral("PCancel"));
    makedirbtn = new QPushButton(ql::authoringText(164), this);
    makedirbtn->setObjectName(QStringLiteral("makedirbtn"));
    makedirbtn->setToolTip(ql::authoringText(163));

    buttonGroup_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttonGroup_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(POK);
    row->addWidget(PCancel);
    row->addWidget(makedirbtn);
    row->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DirectoryListBox1, 1);
    layout->addWidget(DriveComboBox1);
    layout->addWidget(buttonGroup_);

    connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                // An invalid index, as when the current item is cleared, keeps the previous
                // folder.
                if (index.isValid())
                    current_ = model_->filePath(index);
            });
    // The model lists folders in the background: show the selection once its folder is read.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this] {
        const QModelIndex index = model_->index(current_);
        // Comparing with the current index first avoids selecting and scrolling again on every
        // later folder load.
        if (index.isValid() && DirectoryListBox1->currentIndex() != index) {
            DirectoryListBox1->setCurrentIndex(index);
            DirectoryListBox1->scrollTo(index);
        }
    });
    connect(DriveComboBox1, &QComboBox::currentIndexChanged, this,
            &TFseldir::DriveComboBox1Change);
    connect(POK, &QPushButton::clicked, this, &QDialog::accept);
    connect(PCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(makedirbtn, &QPushButton::clicked, this, &TFseldir::makedirbtnClick);

    resize(320, 360);
    // Starts at the process's working folder.
    setSelectedFolder(QDir::currentPath());
}

QString TFseldir::selectedFolder() const
{
    return current_;
}

bool TFseldir::setSelectedFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // A path that is not an existing folder leaves the selection as it was and returns false.
    if (!info.isDir())
        return false;
    const QString path = info.absoluteFilePath();
    const QModelIndex index = model_->index(path);
    current_ = path;
    if (index.isValid()) {
        DirectoryListBox1->setCurrentIndex(index);
        DirectoryListBox1->scrollTo(index);
    }
    // Set again because setCurrentIndex fires currentChanged, whose handler may have replaced
    // current_ with the model's form of the path.
    current_ = path;
    return true;
}

void TFseldir::DriveComboBox1Change()
{
    // The item data holds the root path, so choosing the drive moves to the file system root.
    setSelectedFolder(DriveComboBox1->currentData().toString());
}

void TFseldir::makedirbtnClick()
{
    QString answer;
    // Cancelling the prompt or giving an empty name does nothing.
    if (!prompts().inputText(this, QStringLiteral("Make Directory"),
                             QStringLiteral("Please write the name of the new directory"), answer)
        || answer.isEmpty())
        return;
    QString path = current_;
    // Avoids a double slash when the current folder is the root "/".
    if (!path.endsWith(u'/'))
        path += u'/';
    path += answer;
    std::error_code error;
    const bool made = std::filesystem::create_directory(path.toStdString(), error);
    if (!made || error) {
        // create_directory reports an existing folder as "not made" without an error code.
        const std::error_code shown =
            error ? error : std::make_error_code(std::errc::file_exists);
        prompts().message(this, MsgKind::Error, QString::fromStdString(shown.message()),
                          MsgButtons::Ok);
        return;
    }
    setSelectedFolder(path);
}

} // namespace ql::author
