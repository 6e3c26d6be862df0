// The non-modal find dialog of the main window: a text, "Match case", Find Next and Cancel. It
// only collects the request; the main window searches the active frame.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ql::viewer {

class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent = nullptr);

    // Texts of the current language: caption, prompt, "Match case", Find Next, Cancel.
    void setTexts(const QString& caption, const QString& prompt, const QString& matchCase, const QString& findNext,
                  const QString& cancel);

    QString text() const;
    bool matchCase() const;
    void setText(const QString& text);

    // Find Next was pressed (or Enter in the text).
    std::function<void()> onFindNext;

private:
    QLineEdit* text_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QPushButton* findNext_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* prompt_ = nullptr;
};

} // namespace ql::viewer
