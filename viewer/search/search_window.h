// SearchWindow: the viewer's find-in-all-pages window.
//
// Two tab pages: Index (type the first letters of a keyword, pick it from the publication's
// keyword list, Display opens the first page the keyword index names for it) and Find (a word
// looked for in every page from the first; Next steps through the shown page and then goes on
// with the following pages). A found page is shown in a preview with the word selected, and can
// be printed. The window is not modal and deletes itself when closed.
//
// Everything it reads comes from the main window through SearchSources: the search core of the
// open publication, the keyword index and list, the options, the texts, and the main window's
// image supply, message boxes and print dialog (all replaceable, so tests drive the window
// without a desktop).
//
// A scan runs on the search core's threads; meanwhile the window keeps painting and answering
// input (Cancel stops a Find). Find, Next and Display are ignored while a scan runs; closing the
// window during a scan stops it first.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "viewer/search/page_search.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace ql {
class HtmlView;
}

namespace ql::search {

// What outlives one search window: it belongs to the main window.
struct SearchState {
    std::size_t nextPage = 0; // where Next goes on with the scan
    bool cancel = false;      // set by Cancel, tested while Find scans
};

struct SearchSources {
    std::shared_ptr<PageSearch> search;       // the open publication's pages
    std::shared_ptr<SearchState> state;
    QByteArray keywordIndex;                  // the expanded "index.ttt" (may be empty)
    QList<QByteArray> keywords;               // the lines of "indexPal.ttt", in stored order
    bool fullTextOnly = false;                // search mode "FULL": only the Find page
    bool indexFirst = false;                  // [SEARCHMETHOD] "K": open on the Index page
    bool printButton = false;                 // [PRINTBUT]
    std::function<QString(int id)> text;      // the interface text of number id
    std::function<std::optional<QByteArray>(const QString& name)> imageRequest;
    // Shows a message box of the given QMessageBox::Icon with an OK button.
    std::function<void(int icon, const QString& text)> showMessage;
    // Runs the print dialog and prints the chosen pages of the view (1 to 9999 without a range).
    std::function<void(HtmlView& view)> print;
};

class SearchWindow : public QWidget {
    Q_OBJECT
public:
    // owner: the main window (position and size follow it); the window is a top-level window of
    // its own that deletes itself when closed.
    SearchWindow(SearchSources sources, QWidget* owner);
    ~SearchWindow() override;

    // --- The window's commands (the buttons call them; tests may too) ---
    void keywordTyped();          // the keyword box changed
    void keywordPicked();         // an entry clicked or a key released in the list
    void display();               // Display
    void find();                  // Find
    void next();                  // Next
    void cancel();                // Cancel
    void printPage();             // Print

    bool scanning() const { return scanning_; }
    bool hasIndexPage() const;
    HtmlView* preview() const { return preview_; }
    // The page the preview shows (member-list index), if any.
    std::optional<std::size_t> shownPage() const { return shownPage_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void applyTexts();
    // Shows page `page` (its bytes) in the preview, takes its title as the caption and selects
    // the first occurrence of the find box's text.
    void showPage(std::size_t page, const std::vector<std::uint8_t>& bytes);
    // Reads page `page` of the publication and shows it. A page that cannot be read leaves the
    // preview empty and is reported (after `beforeMessage`, which restores the cursor); the
    // result says whether the page is on show.
    bool showPageOrReport(std::size_t page, const std::function<void()>& beforeMessage);
    void clearPreview();
    void pageChanged(int index);
    void centreCancelPanel();
    ScanHooks hooks(bool cancellable);
    void reportEvent(const PageEvent& event);
    SearchWord findWord() const;

    SearchSources sources_;
    bool scanning_ = false;
    bool stopScan_ = false;       // closing the window stops any scan
    bool closeAfterScan_ = false;
    int findPageIndex_ = 1;
    std::optional<std::size_t> shownPage_;
    QStringList keywordTexts_;

    QTabWidget* tabs_ = nullptr;
    QWidget* indexPage_ = nullptr;
    QWidget* findPage_ = nullptr;
    QLabel *indexHint1_ = nullptr, *indexHint2_ = nullptr, *findHint_ = nullptr;
    QLineEdit* keywordBox_ = nullptr;
    QListWidget* keywordList_ = nullptr;
    QPushButton *displayButton_ = nullptr, *closeIndexButton_ = nullptr;
    QLineEdit* findBox_ = nullptr;
    QCheckBox *matchCaseBox_ = nullptr, *showImagesBox_ = nullptr;
    HtmlView* preview_ = nullptr;
    QPushButton *findButton_ = nullptr, *nextButton_ = nullptr, *printButton_ = nullptr, *closeFindButton_ = nullptr;
    QFrame* cancelPanel_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace ql::search
