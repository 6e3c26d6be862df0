/*
 * Builds the about window: a centred product name, the version line, a wrapped one-line
 * description and a default OK button, stacked vertically. Every widget is a child of the dialog,
 * so Qt deletes them with it.
 */
#include "authoring/app/about_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ql::author {

AboutDialog::AboutDialog(const QString& versionText, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    // With this attribute, the close() that OK is connected to below also frees the dialog, so
    // callers must not keep its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About..."));

    auto* name = new QLabel(QStringLiteral("<h2>Quillon HTML</h2>"), this);
    name->setObjectName(QStringLiteral("productName"));
    name->setAlignment(Qt::AlignCenter);
    auto* version = new QLabel(QStringLiteral("Version ") + versionText, this);
    version->setObjectName(QStringLiteral("version"));
    version->setAlignment(Qt::AlignCenter);
    auto* what = new QLabel(
        QStringLiteral("Authoring tool for compressed HTML publications (.htz)."), this);
    what->setAlignment(Qt::AlignCenter);
    what->setWordWrap(true);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(what);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
}

} // namespace ql::author
