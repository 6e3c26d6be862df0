/*
 * Builds the modal FolderDialog: a name-only tree over a file system model listing folders and
 * drives, a drive box whose single entry is the root, and OK, Cancel and Make Dir buttons. The
 * selection lives in current_, written by the tree's current-item handler, by setSelectedFolder
 * and, through it, by makeFolder. Because the model fills in folders asynchronously, the
 * directoryLoaded handler selects current_ in the tree once its folder has been read. The dialog
 * does nothing itself on OK; the caller reads selectedFolder().
 */
#include "authoring/app/folder_dialog.h"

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

FolderDialog::FolderDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("folderDialog"));
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QDir::rootPath());

    folderTree = new QTreeView(this);
    folderTree->setObjectName(QStringLiteral("folderTree"));
    folderTree->setModel(model_);
    // Only the name column stays visible.
    for (int column = 1; column < model_->columnCount(); ++column)
        folderTree->hideColumn(column);
    folderTree->header()->hide();

    // This platform has one drive: the file system root, shown as "z:".
    driveBox = new QComboBox(this);
    driveBox->setObjectName(QStringLiteral("driveBox"));
    driveBox->addItem(QStringLiteral("z:"), QDir::rootPath());

    okButton = new QPushButton(ql::authoringText(140), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(ql::authoringText(79), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    makeFolderButton = new QPushButton(ql::authoringText(164), this);
    makeFolderButton->setObjectName(QStringLiteral("makeFolderButton"));
    makeFolderButton->setToolTip(ql::authoringText(163));

    buttonGroup_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttonGroup_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(okButton);
    row->addWidget(cancelButton);
    row->addWidget(makeFolderButton);
    row->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(folderTree, 1);
    layout->addWidget(driveBox);
    layout->addWidget(buttonGroup_);

    connect(folderTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                // current_ changes only for a valid index, so clearing the tree's current item
                // keeps the last folder.
                if (index.isValid())
                    current_ = model_->filePath(index);
            });
    // The model lists folders in the background: show the selection once its folder is read.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this] {
        const QModelIndex index = model_->index(current_);
        // Comparing first stops repeated loads from resetting and scrolling the tree each time.
        if (index.isValid() && folderTree->currentIndex() != index) {
            folderTree->setCurrentIndex(index);
            folderTree->scrollTo(index);
        }
    });
    connect(driveBox, &QComboBox::currentIndexChanged, this,
            &FolderDialog::DriveComboBox1Change);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(makeFolderButton, &QPushButton::clicked, this, &FolderDialog::makeFolder);

    resize(320, 360);
    // The dialog opens on the working folder unless the caller sets another one before running it.
    setSelectedFolder(QDir::currentPath());
}

QString FolderDialog::selectedFolder() const
{
    return current_;
}

bool FolderDialog::setSelectedFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // Returns false without touching current_ when the folder does not exist or is a file.
    if (!info.isDir())
        return false;
    const QString path = info.absoluteFilePath();
    const QModelIndex index = model_->index(path);
    current_ = path;
    if (index.isValid()) {
        folderTree->setCurrentIndex(index);
        folderTree->scrollTo(index);
    }
    // Assigned after the tree moves because the currentChanged handler, run from setCurrentIndex,
    // writes the model's path into current_.
    current_ = path;
    return true;
}

void FolderDialog::DriveComboBox1Change()
{
    // The drive box carries the root path as item data, so its only entry leads to the file system
    // root.
    setSelectedFolder(driveBox->currentData().toString());
}

void FolderDialog::makeFolder()
{
    QString answer;
    if (!prompts().inputText(this, QStringLiteral("Make Directory"),
                             QStringLiteral("Please write the name of the new directory"), answer)
        || answer.isEmpty())
        return;
    // The new name is joined to the selection; for the root "/" no extra slash is added.
    QString path = current_;
    if (!path.endsWith(u'/'))
        path += u'/';
    path += answer;
    std::error_code error;
    // toStdString gives UTF-8 bytes for the file system call.
    const bool made = std::filesystem::create_directory(path.toStdString(), error);
    if (!made || error) {
        // create_directory reports an existing folder as "not made" without an error code.
        const std::error_code shown =
            error ? error : std::make_error_code(std::errc::file_exists);
        prompts().message(this, MsgKind::Error, QString::fromStdString(shown.message()),
                          MsgButtons::Ok);
        return;
    }
    // Moving to the new folder makes it the selection. If the model has not listed it yet,
    // directoryLoaded selects it in the tree later.
    setSelectedFolder(path);
}

} // namespace ql::author
