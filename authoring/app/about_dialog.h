// AboutDialog: the about window. Not modal; it deletes itself when closed.
#pragma once

#include <QDialog>

namespace ql::author {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the tool's name and the version text.
    AboutDialog(const QString& versionText, QWidget* parent = nullptr);
};

} // namespace ql::author
