// The start-up window: shown once, a second after the tool starts, with three ways in: the help
// contents, the wizard, or opening a saved publication. Escape closes it. A child of the main
// window; its closing is what first shows the main window's tool bar.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace ql::author {

class StartupWindow : public QWidget {
    Q_OBJECT
public:
    explicit StartupWindow(const QString& version, QWidget* parent = nullptr);

    // What the three buttons run. The wizard and open commands run with the window still open
    // (they accept that) and the window closes afterwards; help leaves it open.
    std::function<void()> showHelpContents;
    std::function<void()> newWithWizard;
    std::function<void()> openPublication;

    // ---- handlers ----
    void helpClicked();
    void wizardClicked();
    void openClicked();

    QLabel* picture = nullptr;
    QLabel* versionPanel = nullptr;
    QPushButton* helpButton = nullptr;
    QPushButton* wizardButton = nullptr;
    QPushButton* openButton = nullptr;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void closeWindow();
};

} // namespace ql::author
