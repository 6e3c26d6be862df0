/*
 * Builds a fixed-size start-up panel with a painted picture and a version label on the left and
 * three stacked buttons on the right. Each button calls one of the three public callbacks, which
 * stay empty unless the owner assigns them. Wizard and open run their command first and then go
 * through closeWindow, which closes the enclosing MDI frame when there is one. Escape takes the
 * same closing path; help leaves the window open.
 */
#include "authoring/app/startup_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>

#include "authoring/app/tool_glyphs.h"

namespace ql::author {

StartupWindow::StartupWindow(const QString& version, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StartupWindow"));
    // Closing deletes the widget, so no caller may keep using its pointer after the window closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString());
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(grey);
    // The children are placed by absolute geometry with no layout, so this size must fit them: the
    // picture reaches y 228, and the last button ends at 143 + 50 = 193.
    setFixedSize(400, 236);

    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setPixmap(QPixmap::fromImage(namedBitmap(QStringLiteral("STARTUP"))));
    picture->setGeometry(8, 8, 160, 220);
    versionPanel = new QLabel(version, this);
    versionPanel->setObjectName(QStringLiteral("versionPanel"));
    versionPanel->setFrameShape(QFrame::Panel);
    versionPanel->setFrameShadow(QFrame::Sunken);
    versionPanel->setAlignment(Qt::AlignCenter);
    // The version label lies over the lower right of the picture: x 120..160 and y 196..216,
    // inside the picture's 8..168 by 8..228.
    versionPanel->setGeometry(120, 196, 40, 20);

    // Every button is 200 wide at x 184, ending at 384 inside the 400-wide window; the tops 17, 80
    // and 143 are 63 apart, leaving 13 pixels between 50-high buttons.
    const auto button = [this](const char* name, const QString& text, int top) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(184, top, 200, 50);
        return b;
    };
    helpButton = button("helpButton", QStringLiteral("Help Contents"), 17);
    wizardButton = button("wizardButton", QStringLiteral("New publication Wizard"), 80);
    openButton = button("openButton", QStringLiteral("Open a publication"), 143);
    connect(helpButton, &QPushButton::clicked, this, &StartupWindow::helpClicked);
    connect(wizardButton, &QPushButton::clicked, this, &StartupWindow::wizardClicked);
    connect(openButton, &QPushButton::clicked, this, &StartupWindow::openClicked);
}

void StartupWindow::helpClicked()
{
    // An unassigned std::function throws bad_function_call when called, so each callback is tested
    // before it runs.
    if (showHelpContents)
        showHelpContents();
}

void StartupWindow::wizardClicked()
{
    picture->hide();
    if (newWithWizard)
        newWithWizard();
    closeWindow();
}

void StartupWindow::openClicked()
{
    picture->hide();
    if (openPublication)
        openPublication();
    closeWindow();
}

void StartupWindow::closeWindow()
{
    // Inside an MDI area the parent is the QMdiSubWindow, and closing it closes the whole frame;
    // without such a parent the widget closes itself.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void StartupWindow::keyReleaseEvent(QKeyEvent* event)
{
    // Escape acts on release; every other key goes to the base handler.
    if (event->key() == Qt::Key_Escape) {
        closeWindow();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

} // namespace ql::author
