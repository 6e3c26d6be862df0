// Tpublication: the project window. Four pages (Files, Interface, Search, Setup) over one
// publication project, the progress panel used while compiling, and the save / open / close
// behaviour of the project file. A child of the main window; at most one exists at a time, and it
// keeps authorState().PublicationOpen / PublicationWindow up to date.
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

class TMainForm;

class Tpublication : public QWidget {
    Q_OBJECT
public:
    explicit Tpublication(TMainForm* mainForm);
    ~Tpublication() override;

    // Resets the per-publication state (tree, caption, cancel flag, hint panels).
    void inicializar();
    // Rescans authorState().PublicationDir with the file filter and replaces the tree.
    void listaDirectorio();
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
    void CancelBtnClick();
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
    // Drive-form path of a tree entry (empty for folders), and the selected entry (0 for none).
    QString entryPath(int entry) const;
    int selectedEntry() const;
    void selectEntry(int entry);

    // ---- handlers ----
    void TabSet1Click(int index);
    void HomeBtnClick();
    void DelBtn();
    void ViewBtnClick();
    void editbtnClick();
    void refrescaRelocate(Qt::MouseButton button);
    void FindexcBtnClick();
    void FindincBtnClick();
    void colorbtnClick();
    void CFullSClick();
    // Shows the step-2 markers that point at the Exclude button (the wizard uses them).
    void showExcludeMarkers(bool on);

    // ---- widgets ----
    QStackedWidget* Notebook = nullptr;
    QTabBar* TabSet1 = nullptr;
    QFrame* Panel1 = nullptr;
    QToolButton* DeleteBtn = nullptr;
    QToolButton* ViewBtn = nullptr;
    QToolButton* addbtn = nullptr;
    QToolButton* editbtn = nullptr;
    QToolButton* HomeBtn = nullptr;
    QTreeWidget* Out1 = nullptr;
    QLabel* exc1 = nullptr;
    QLabel* exc2 = nullptr;

    QCheckBox* _open = nullptr;
    QCheckBox* _print = nullptr;
    QCheckBox* _COPY = nullptr;
    QCheckBox* _URL = nullptr;
    QCheckBox* _status = nullptr;
    QCheckBox* _vga = nullptr;
    QRadioButton* MSIE = nullptr;
    QRadioButton* Blind = nullptr;
    QLineEdit* nombre = nullptr;
    QLineEdit* ewelcome = nullptr;
    QComboBox* CLan = nullptr;
    QPushButton* colorbtn = nullptr;
    ql::HtmlView* Viewer = nullptr;

    QRadioButton* CFullS = nullptr;
    QRadioButton* CBS = nullptr;
    QRadioButton* CKS = nullptr;
    QRadioButton* CKM = nullptr;
    QRadioButton* CFM = nullptr;
    QListWidget* findlist = nullptr;
    QFrame* Panel2 = nullptr;
    QPushButton* FindexcBtn = nullptr;
    QPushButton* FindincBtn = nullptr;

    QLineEdit* group = nullptr;
    QLineEdit* icon = nullptr;
    QLineEdit* path = nullptr;
    QLineEdit* Speech = nullptr;
    QRadioButton* CopAll = nullptr;
    QRadioButton* CopV = nullptr;
    QRadioButton* CopNone = nullptr;

    QFrame* mensaje = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* aviso = nullptr;
    QPushButton* CancelBtn = nullptr;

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
    void cargatexto();
    // Loads the tree lines into Out1 (redrawing suspended), selecting `select` when valid.
    void fillTree(int select = 0);
    void applySample();
    void syncProject();
    void FormResize();

    TMainForm* main_;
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
