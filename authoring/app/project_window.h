// ProjectWindow: the project window. Four pages (Files, Interface, Search, Setup) over one
// publication project, the progress panel used while compiling, and the save / open / close
// behaviour of the project file. A child of the main window; at most one exists at a time, and it
// registers itself as authorState().projectWindow while it exists.
//
// Paths handed in and out are drive form (lower case, backslashes), as the project stores them.
#pragma once

#include <QWidget>

#include <memory>

#include "authoring/project/project.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QTreeWidget;

namespace ql {
class HtmlView;
}

namespace ql::author {

class MainWindow;

class ProjectWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProjectWindow(MainWindow* mainForm);
    ~ProjectWindow() override;

    // Resets the per-publication state (tree, caption, cancel flag, hint panels).
    void reset();
    // Rescans the publication folder with the file filter and replaces the tree.
    void rescanFolder();
    // Makes the root page of that name entry 1.
    void moveRootPageFirst(const QString& name);
    // Makes the notebook visible (a project has been loaded or started).
    void showPages();
    bool pagesVisible() const;

    // Saves the project to a project file; sets the caption. False (after an error message)
    // when the file could not be written; nothing else changes then.
    bool save(const QString& fileName);
    // Loads a project file into the window; sets the caption. False (after an error message)
    // when it could not be read; the window then stays as it was.
    bool open(const QString& fileName);
    // True when the project differs from its saved file ("Untitled" always does).
    bool isModified();
    // Always agrees: nothing to check before compiling.
    bool checkPublication() const { return true; }
    // Entries without children (files plus empty folders): the compile's progress total.
    int leafCount() const;

    // Compiles into the archive `target` (drive form) with the compression mode; every outcome
    // is reported by message boxes. Keeps the window system responsive between files.
    void compile(const QString& target, int mode);
    bool isCompiling() const { return compiling_; }
    void cancelCompile();
    // Starts qlviewer (beside this program) with the archive and the marker "QL".
    void startViewer(const QString& archive);

    QString caption() const;
    void setCaption(const QString& caption);

    // Closes the window without the save question (a project file that could not be opened).
    void discard();

    // The options as the widgets show them (publication folder from the shared state).
    PublicationOptions collectOptions() const;
    // Sets every widget from options.
    void applyOptions(const PublicationOptions& options);
    const Project& project() const { return project_; }
    // The publication folder (drive form, lower case, trailing "\") and the project file name
    // (lower-case drive form, or "Untitled"): both are the project's own, read and set here.
    const QString& publicationDir() const { return project_.options.publicationDir; }
    void setPublicationDir(const QString& dir) { project_.options.publicationDir = dir; }
    const QString& projectFileName() const { return project_.projectFileName; }
    // The project has not been saved yet: its file name becomes "Untitled".
    void markUntitled();
    // Drive-form path of a tree entry (empty for folders), and the selected entry (0 for none).
    QString entryPath(int entry) const;
    int selectedEntry() const;
    void selectEntry(int entry);

    // ---- handlers ----
    void showPage(int index);
    void makeSelectedHome();
    void dropSelected();
    void previewSelected();
    void editSelected();
    void rebuildOrRelocate(Qt::MouseButton button);
    void excludeFromFind();
    void includeInFind();
    void chooseFontAndColors();
    void searchModeChanged();
    // Shows the step-2 markers that point at the Exclude button (the wizard uses them).
    void showExcludeMarkers(bool on);

    // ---- widgets ----
    QStackedWidget* pages = nullptr;
    QTabBar* tabs = nullptr;
    QFrame* fileButtons = nullptr;
    QToolButton* deleteButton = nullptr;
    QToolButton* viewButton = nullptr;
    QToolButton* addButton = nullptr;
    QToolButton* editButton = nullptr;
    QToolButton* homeButton = nullptr;
    QTreeWidget* fileTree = nullptr;
    QLabel* excludeMarker1 = nullptr;
    QLabel* excludeMarker2 = nullptr;

    QCheckBox* showOpenButton = nullptr;
    QCheckBox* showPrintButton = nullptr;
    QCheckBox* allowCopy = nullptr;
    QCheckBox* showUrl = nullptr;
    QCheckBox* showStatusBar = nullptr;
    QCheckBox* vgaSize = nullptr;
    QRadioButton* browserInterface = nullptr;
    QRadioButton* blindInterface = nullptr;
    QLineEdit* titleEdit = nullptr;
    QLineEdit* welcomeEdit = nullptr;
    QComboBox* languageBox = nullptr;
    QPushButton* fontButton = nullptr;
    ql::HtmlView* samplePage = nullptr;

    QRadioButton* fullTextSearch = nullptr;
    QRadioButton* bothSearches = nullptr;
    QRadioButton* keywordSearch = nullptr;
    QRadioButton* keywordMethod = nullptr;
    QRadioButton* fullTextMethod = nullptr;
    QListWidget* exclusionList = nullptr;
    QFrame* findButtons = nullptr;
    QPushButton* excludeButton = nullptr;
    QPushButton* includeButton = nullptr;

    QLineEdit* groupEdit = nullptr;
    QLineEdit* iconEdit = nullptr;
    QLineEdit* pathEdit = nullptr;
    QLineEdit* speechEdit = nullptr;
    QRadioButton* copyAll = nullptr;
    QRadioButton* copyViewer = nullptr;
    QRadioButton* copyNone = nullptr;

    QFrame* progressPanel = nullptr;
    QLabel* progressTitle = nullptr;
    QLabel* progressText = nullptr;
    QPushButton* cancelButton = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildFilesPage();
    QWidget* buildInterfacePage();
    QWidget* buildSearchPage();
    QWidget* buildSetupPage();
    void buildProgressPanel();
    void applyTexts();
    // Loads the tree lines into fileTree (redrawing suspended), selecting `select` when valid.
    void fillTree(int select = 0);
    void applySample();
    void syncProject();
    void layoutPanels();

    MainWindow* main_;
    Project project_;
    // The sample page's defaults (kept here as stored colour values).
    std::uint32_t fontColor_ = 0x80000012;
    std::uint32_t linkColor_ = 0x00FF0000;
    std::uint32_t backColor_ = 0x8000000F;
    std::uint32_t fontSize_ = 12;
    QString fontName_ = QStringLiteral("Times New Roman");
    QString logo_;
    bool compiling_ = false;
    bool cancel_ = false;
    bool discarding_ = false;
};

} // namespace ql::author
