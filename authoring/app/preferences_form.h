// TFPRefer: the modal preferences window. Edits the HTML editor, the bitmap editor and the file
// filter; the caller fills the three fields, runs the window and reads them back on OK.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace ql::author {

class TFPRefer : public QDialog {
    Q_OBJECT
public:
    explicit TFPRefer(QWidget* parent = nullptr);

    QLineEdit* editor = nullptr;
    QLineEdit* bitmap = nullptr;
    QLineEdit* filter = nullptr;
    QPushButton* A = nullptr;
    QPushButton* B = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Select buttons: a program chosen in the file dialog replaces the field's text.
    void AClick();
    void BClick();

private:
    void selectProgram(QLineEdit* target);
};

} // namespace ql::author
