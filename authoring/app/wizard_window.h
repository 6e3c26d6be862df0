// The new-publication wizard: a narrow child window that walks an author through eight steps.
// Each step is a page built into the program; the wizard keeps the project window beside it on
// the page tab the step talks about, and turns a few links of its pages into commands.
#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

#include "authoring/app/wizard_steps.h"

class QPushButton;
class QTimer;

namespace ql {
class HtmlView;
}

namespace ql::author {

// What the wizard asks of the main window and its project window.
class WizardHost {
public:
    virtual ~WizardHost() = default;
    // The home-page dialog; true when a page was chosen.
    virtual bool chooseHomePage() = 0;
    // Creates the project window (or resets the one open) for the chosen page, scans its folder,
    // makes it the home page and shows the window's pages, placed with its top left at `at`.
    virtual void startPublication(QPoint at) = 0;
    // A project window exists.
    virtual bool projectWindowOpen() const = 0;
    // A project window exists and shows its pages (a home page has been chosen).
    virtual bool homePageChosen() const = 0;
    // Selects a page tab of the project window and shows or hides its step-2 markers.
    virtual void showProjectTab(ProjectTab tab, bool excludeMarkers) = 0;
    virtual void compile() = 0;
    virtual void makeSetupDisks() = 0;
};

class WizardWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{300, 400};

    explicit WizardWindow(WizardHost& host, QWidget* parent = nullptr);
    ~WizardWindow() override;

    // Where the wizard opens in a frame whose client area is `client`, beside a tool bar of
    // `toolBarWidth` pixels.
    static QPoint initialPosition(QSize client, int toolBarWidth);

    // ---- handlers ----
    void chooseHomePage(); // the "new" link
    void nextStep();
    void previousStep();
    // A link clicked in the page; true when it was a command link (the page stays).
    bool commandLink(const QString& link);
    // Every 500 ms: close once the project window is gone (from step 2 on).
    void watchProjectWindow();

    // Shows step wizardStep().
    void showStep();

    ql::HtmlView* page = nullptr;
    QPushButton* closeButton = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* nextButton = nullptr;
    QTimer* watch = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The top left of the wizard within the frame (its sub-window when it has one).
    QPoint framePosition() const;

    WizardHost& host_;
};

} // namespace ql::author
