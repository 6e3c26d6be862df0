/*
 * Builds the about window as a column of labels for the product name, the "Version " text and a
 * wrapped description, with a centred default OK button below. The dialog owns the labels and the
 * button through their parent.
 */
#include "authoring/app/about_form.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ql::author {

TAboutForm::TAboutForm(const QString& versionText, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    // The dialog deletes itself once closed, which clicking OK does through the connection at the
    // end, so no pointer to it stays valid after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About..."));

    auto* name = new QLabel(QStringLiteral("<h2>Quillon HTML</h2>"), this);
    name->setObjectName(QStringLiteral("ProductName"));
    name->setAlignment(Qt::AlignCenter);
    auto* version = new QLabel(QStringLiteral("Version ") + versionText, this);
    version->setObjectName(QStringLiteral("Version"));
    version->setAlignment(Qt::AlignCenter);
    auto* what = new QLabel(
        QStringLiteral("Authoring tool for compressed HTML publications (.htz)."), this);
    what->setAlignment(Qt::AlignCenter);
    what->setWordWrap(true);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(what);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
}

} // namespace ql::author
