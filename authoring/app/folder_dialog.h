// FolderDialog: the modal directory picker with Make Dir. The caller sets the caption and, when it
// wants, the starting folder, runs the window and on OK reads selectedFolder().
#pragma once

#include <QDialog>

class QComboBox;
class QFileSystemModel;
class QPushButton;
class QTreeView;
class QWidget;

namespace ql::author {

class FolderDialog : public QDialog {
    Q_OBJECT
public:
    explicit FolderDialog(QWidget* parent = nullptr);

    // Native path of the folder selected in the tree (no trailing "/" except for the root).
    QString selectedFolder() const;
    // Moves the tree to a native folder; false when it does not exist.
    bool setSelectedFolder(const QString& folder);

    QTreeView* folderTree = nullptr;
    QComboBox* driveBox = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* makeFolderButton = nullptr;

    // Asks for a name and creates that folder below the selected one; the new folder becomes
    // the selection. A failure is reported with the system's message and changes nothing.
    void makeFolder();
    void DriveComboBox1Change();

private:
    QFileSystemModel* model_ = nullptr;
    QWidget* buttonGroup_ = nullptr; // OK, Cancel and Make Dir, centred by its layout
    QString current_;
};

} // namespace ql::author
