// PreferencesDialog: the modal preferences window. Edits the HTML editor, the bitmap editor and the file
// filter; the caller fills the three fields, runs the window and reads them back on OK.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace ql::author {

class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesDialog(QWidget* parent = nullptr);

    QLineEdit* editorEdit = nullptr;
    QLineEdit* bitmapEditorEdit = nullptr;
    QLineEdit* filterEdit = nullptr;
    QPushButton* chooseEditorButton = nullptr;
    QPushButton* chooseBitmapEditorButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    // Select buttons: a program chosen in the file dialog replaces the field's text.
    void chooseEditor();
    void chooseBitmapEditor();

private:
    void selectProgram(QLineEdit* target);
};

} // namespace ql::author
