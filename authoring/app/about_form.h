// TAboutForm: the about window. Not modal; it deletes itself when closed.
#pragma once

#include <QDialog>

namespace ql::author {

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    // Shows the tool's name and the version text.
    TAboutForm(const QString& versionText, QWidget* parent = nullptr);
};

} // namespace ql::author
