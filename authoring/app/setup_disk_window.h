// The Make Setup Disk window: a list of compiled publications, the author's choices (setup
// program or viewer only, compressed or plain viewer, one set or several disks of a size), the
// size lines, and the run that writes the set with a progress panel and Cancel. A child of the
// main window; the sizing, checks and writing are ql::setup::SetupBuilder's.
#pragma once

#include <QWidget>

#include <memory>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace ql::setup {
class SetupBuilder;
}

namespace ql::author {

class SetupDiskWindow : public QWidget {
    Q_OBJECT
public:
    // lastArchive: drive-form path of the archive compiled last (added when it exists);
    // programFolder: native folder holding qlviewer and setup (the tool's own folder).
    SetupDiskWindow(const QString& lastArchive, const QString& programFolder,
                    QWidget* parent = nullptr);
    ~SetupDiskWindow() override;

    // ---- handlers ----
    void addPublications();      // the add button: file dialog, several files
    void excludeSelected();      // the exclude button
    void contentChanged();       // " Include Setup program" / " Copy only QLViewer"
    void viewerOrMediaChanged(); // viewer form and media buttons
    void recalculate();          // the recalculate button
    void saveSet();              // the save button: checks, folder picker, the run
    void cancelRun();            // the progress panel's Cancel

    // Entries of the list (drive form, lower case), in order.
    QStringList publications() const;
    // True while the set is being written.
    bool running() const { return running_; }

    QListWidget* publicationList = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* excludeButton = nullptr;
    QLabel* publicationSize = nullptr;
    QLabel* totalSize = nullptr;
    QRadioButton* includeSetup = nullptr;
    QRadioButton* viewerOnly = nullptr;
    QFrame* viewerForm = nullptr;
    QRadioButton* compressViewer = nullptr;
    QRadioButton* uncompressedViewer = nullptr;
    QRadioButton* singleDisk = nullptr;
    QRadioButton* severalDisks = nullptr;
    QComboBox* diskSize = nullptr;
    QPushButton* recalculateButton = nullptr;
    QPushButton* saveButton = nullptr;
    QFrame* progressPanel = nullptr;
    QLabel* progressStep = nullptr;
    QPushButton* cancelButton = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class Reporter;
    // The choices as the buttons show them, and back.
    void readChoices();
    void showChoices();
    void showSizes();
    void warnAboutSetupValues();
    bool step(const QString& text);

    QString programFolder_;
    std::unique_ptr<Reporter> reporter_;
    std::unique_ptr<ql::setup::SetupBuilder> builder_;
    bool running_ = false;
    bool cancelRequested_ = false;
    bool updating_ = false;
    QString lastFolder_;
};

} // namespace ql::author
