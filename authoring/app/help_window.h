// The help window: the tool's own help pages with the contents on the left, Back with its own
// history (which also restores where each page was scrolled to), Print and Close. Modal; it
// exists only while showHelp runs.
#pragma once

#include <QDialog>

#include "authoring/app/help_history.h"

class QPushButton;
class QWidget;

namespace ql {
class HtmlView;
}

namespace ql::author {

class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows page `page` as the first page (its number starts the history). An empty caption
    // takes the page's title.
    void showFirstPage(int page, const QString& caption = QString());

    // ---- handlers ----
    // A link clicked in either pane; true when handled here.
    bool followLink(const QString& link);
    void goBack();
    void printPage();

    const HelpHistory& history() const { return history_; }
    int shownPage() const { return shownPage_; }

    ql::HtmlView* indexPane = nullptr;
    ql::HtmlView* viewer = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* printButton = nullptr;
    QPushButton* closeButton = nullptr;

private:
    void load(int page);
    void setUpView(ql::HtmlView* view);

    HelpHistory history_;
    int shownPage_ = 0;
};

// Creates the help window over the main window's client area (beside its tool bar when that is
// shown: toolBarWidth > 0), shows page `page` and runs it modally through the prompts.
void showHelp(QWidget* mainWindow, int page, int toolBarWidth, const QString& caption = QString());

} // namespace ql::author
