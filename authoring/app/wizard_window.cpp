/*
 * Hosts the wizard's HTML page view with Close, Back and Next buttons, and drives it through the
 * shared step counter. Next and Back change wizardStep via WizardSteps, and showStep then loads
 * that step's page from resources, asks the host to show the matching project tab, and sets the
 * buttons. Command links in pages run host actions; "new" starts a publication and moves on to
 * step 2. A half-second timer closes the wizard once the project window is gone after step 1, and
 * closing resets the counter to 1.
 */
#include "authoring/app/wizard_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "strings/authoring_texts.h"
#include "render/htmlview.h"
#include "authoring/app/prompts.h"
#include "authoring/app/tool_glyphs.h"

namespace ql::author {

WizardWindow::WizardWindow(WizardHost& host, QWidget* parent)
    : QWidget(parent)
    , host_(host)
{
    setObjectName(QStringLiteral("WizardWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Publication Wizard"));
    page = new ql::HtmlView(this);
    page->setObjectName(QStringLiteral("page"));
    page->setDefFontName(QStringLiteral("Arial"));
    page->setDefFontSize(9);
    page->setDefPreFontName(QStringLiteral("Courier New"));
    page->setViewImages(true);
    page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Page images such as "new.bmp" resolve to the painted glyph of that name.
    page->onBitmapRequest = [](const QString& name) {
        return namedBitmap(bitmapResourceName(name));
    };
    // handled is true only for a known command link; any other link is left to the view.
    page->onHotSpotClick = [this](const QString& url, bool& handled) {
        handled = commandLink(url);
    };

    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    backButton = new QPushButton(QStringLiteral("  Back"), this);
    backButton->setObjectName(QStringLiteral("backButton"));
    nextButton = new QPushButton(QStringLiteral("Next  "), this);
    nextButton->setObjectName(QStringLiteral("nextButton"));
    // Both buttons start disabled and are enabled once chooseHomePage succeeds.
    backButton->setEnabled(false);
    nextButton->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(closeButton);
    buttons->addStretch(1);
    buttons->addWidget(backButton);
    buttons->addWidget(nextButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(page, 1);
    layout->addLayout(buttons);
    setFixedSize(292, 373);

    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(backButton, &QPushButton::clicked, this, &WizardWindow::previousStep);
    connect(nextButton, &QPushButton::clicked, this, &WizardWindow::nextStep);
    watch = new QTimer(this);
    // The project window is polled every 500 ms.
    watch->setInterval(500);
    connect(watch, &QTimer::timeout, this, &WizardWindow::watchProjectWindow);
    watch->start();

    // Page 1 is loaded directly rather than through showStep, so no project tab is touched and
    // both buttons stay disabled.
    QFile first(QStringLiteral(":/wizard/") + WizardSteps::pageName(1));
    first.open(QIODevice::ReadOnly);
    page->loadFromString(QString::fromUtf8(first.readAll()), WizardSteps::pageName(1));
}

WizardWindow::~WizardWindow() = default;

QPoint WizardWindow::initialPosition(QSize client, int toolBarWidth)
{
    // Centres a block 600 wide, plus the tool bar width, and 400 high. Example: a 1000 by 700
    // client with a 40-wide tool bar gives ((1000 - 640) / 2, (700 - 400) / 2) = (180, 150).
    return QPoint((client.width() - (toolBarWidth + 600)) / 2, (client.height() - 400) / 2);
}

QPoint WizardWindow::framePosition() const
{
    // Inside an MDI area the frame's position is the one that counts; otherwise the widget's own.
    const QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    return frame ? frame->pos() : pos();
}

void WizardWindow::chooseHomePage()
{
    if (!host_.chooseHomePage())
        return;
    // The project window is placed kSize.width() to the right of the wizard frame's left edge.
    host_.startPublication(framePosition() + QPoint(kSize.width(), 0));
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->raise();
    raise();
    // Raising keeps the wizard above the new project window. nextStep moves 1 to 2 only if the
    // host now reports a chosen home page; both buttons are enabled either way.
    nextStep();
    nextButton->setEnabled(true);
    backButton->setEnabled(true);
}

void WizardWindow::nextStep()
{
    if (WizardSteps::next(host_.homePageChosen()))
        showStep();
}

void WizardWindow::previousStep()
{
    // back's result is ignored, so at step 1 the same page is simply reloaded.
    WizardSteps::back();
    showStep();
}

void WizardWindow::showStep()
{
    const int step = wizardStep();
    QFile file(QStringLiteral(":/wizard/") + WizardSteps::pageName(step));
    file.open(QIODevice::ReadOnly);
    page->loadFromString(QString::fromUtf8(file.readAll()), WizardSteps::pageName(step));
    // The project tab is switched only when a project window exists.
    if (host_.projectWindowOpen())
        host_.showProjectTab(WizardSteps::tab(step), WizardSteps::showsExcludeMarkers(step));
    switch (WizardSteps::backState(step)) {
    case WizardSteps::BackState::Disable: backButton->setEnabled(false); break;
    case WizardSteps::BackState::Enable: backButton->setEnabled(true); break;
    case WizardSteps::BackState::Keep: break;
    }
    // Next ends up enabled on every step except the last.
    nextButton->setEnabled(WizardSteps::nextEnabled(step));
}

bool WizardWindow::commandLink(const QString& link)
{
    switch (WizardSteps::command(link)) {
    case WizardSteps::Command::NewPublication: chooseHomePage(); return true;
    case WizardSteps::Command::Compile: host_.compile(); return true;
    case WizardSteps::Command::SetupDisks: host_.makeSetupDisks(); return true;
    case WizardSteps::Command::WrongWindow:
        // A WrongWindow link shows an error message and still counts as handled.
        prompts().message(this, MsgKind::Error, ql::authoringText(171), MsgButtons::Ok);
        return true;
    case WizardSteps::Command::None: break;
    }
    return false;
}

void WizardWindow::watchProjectWindow()
{
    // At step 1 the project window may not exist yet, so its absence closes the wizard only after
    // step 1.
    if (!host_.projectWindowOpen() && wizardStep() > WizardSteps::kFirst)
        close();
}

void WizardWindow::closeEvent(QCloseEvent* event)
{
    // Resetting here makes the next wizard open at step 1. Stopping the timer keeps
    // watchProjectWindow from firing while the window is deleted on close.
    wizardStep() = WizardSteps::kFirst;
    watch->stop();
    QWidget::closeEvent(event);
}

} // namespace ql::author
