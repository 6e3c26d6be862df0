/*
 * Collects compiled publication archives and the setup options, shows their sizes, and writes a
 * setup disk set into a chosen folder through a ql::setup::SetupBuilder. readChoices copies the
 * widgets and the list into the builder, the ql::setup rules then adjust those choices, and
 * showChoices writes them back to the radio buttons before showSizes asks the builder for the size
 * lines. saveSet runs the builder's write synchronously inside this window. During the write the
 * builder calls back through Reporter: messages become message boxes, and each step updates the
 * progress panel and checks the cancel flag that the Cancel button or a close attempt sets.
 */
#include "authoring/app/setup_disk_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "authoring/setup/setup_builder.h"
#include "strings/authoring_texts.h"
#include "authoring/app/core_prompter.h"
#include "authoring/app/folder_dialog.h"
#include "platform/paths.h"
#include "authoring/app/prompts.h"

namespace ql::author {

// Routes the builder's messages to message boxes and its steps to the progress panel.
class SetupDiskWindow::Reporter : public ql::setup::SetupReporter {
public:
    // The window owns this reporter through reporter_, and builder_ is constructed with
    // *reporter_, so reporter_ must already exist when builder_ is built.
    explicit Reporter(SetupDiskWindow& window) : window_(window) {}
    void message(ql::MessageKind kind, const QString& text) override
    {
        // The hourglass never stands over a question.
        const bool busy = QApplication::overrideCursor() != nullptr && window_.running_;
        // busy is true only during a run that has the wait cursor on. The cursor is taken away for
        // the message box and put back afterwards, so the rest of the run still shows it.
        if (busy)
            QApplication::restoreOverrideCursor();
        prompts().message(&window_, CorePrompter::toKind(kind), text, MsgButtons::Ok);
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // A true result tells the builder to stop, which happens once a cancel has been requested.
    bool step(const QString& text) override { return window_.step(text); }

private:
    SetupDiskWindow& window_;
};

namespace {

// Setting an object name lets the widget be found by name, as saveSet does with findChild for
// "content".
QRadioButton* radio(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

SetupDiskWindow::SetupDiskWindow(const QString& lastArchive, const QString& programFolder,
                                 QWidget* parent)
    : QWidget(parent)
    , programFolder_(programFolder)
    , reporter_(std::make_unique<Reporter>(*this))
    , builder_(std::make_unique<ql::setup::SetupBuilder>(programFolder, *reporter_))
{
    setObjectName(QStringLiteral("setupDiskWindow"));
    // The window is deleted when it closes, which is why closeEvent refuses to close during a run:
    // the builder that is still writing belongs to this window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ql::authoringText(72));

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    auto* listGroup = new QGroupBox(ql::authoringText(73), content);
    publicationList = new QListWidget(listGroup);
    publicationList->setObjectName(QStringLiteral("publicationList"));
    // Several archives can be selected, so Exclude can remove them all at once.
    publicationList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    addButton = button(ql::authoringText(74), "addButton", listGroup);
    addButton->setToolTip(ql::authoringText(75));
    excludeButton = button(ql::authoringText(76), "excludeButton", listGroup);
    excludeButton->setToolTip(ql::authoringText(77));
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(addButton);
    listButtons->addWidget(excludeButton);
    listButtons->addStretch(1);
    auto* listLayout = new QVBoxLayout(listGroup);
    listLayout->addWidget(publicationList, 1);
    listLayout->addLayout(listButtons);

    publicationSize = new QLabel(content);
    publicationSize->setObjectName(QStringLiteral("publicationSize"));
    totalSize = new QLabel(content);
    totalSize->setObjectName(QStringLiteral("totalSize"));
    totalSize->setToolTip(ql::authoringText(150));

    auto* options = new QGroupBox(QStringLiteral(" Options: "), content);
    includeSetup = radio(QStringLiteral(" Include Setup program"), "includeSetup", options);
    viewerOnly = radio(QStringLiteral(" Copy only QLViewer"), "viewerOnly", options);
    // This frame groups the two compression choices so that showChoices can enable or disable them
    // together.
    viewerForm = new QFrame(options);
    viewerForm->setObjectName(QStringLiteral("viewerForm"));
    viewerForm->setFrameShape(QFrame::StyledPanel);
    compressViewer = radio(QStringLiteral(" Compress QLViewer"), "compressViewer", viewerForm);
    uncompressedViewer =
        radio(QStringLiteral(" Copy QLViewer uncompressed"), "uncompressedViewer", viewerForm);
    auto* formLayout = new QVBoxLayout(viewerForm);
    formLayout->addWidget(compressViewer);
    formLayout->addWidget(uncompressedViewer);
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(includeSetup);
    optionsLayout->addWidget(viewerForm);
    optionsLayout->addWidget(viewerOnly);

    auto* media = new QGroupBox(QStringLiteral(" Setup Disk options: "), content);
    singleDisk = radio(QStringLiteral("Single disk"), "singleDisk", media);
    severalDisks = radio(QStringLiteral("Several disks"), "severalDisks", media);
    diskSize = new QComboBox(media);
    diskSize->setObjectName(QStringLiteral("diskSize"));
    // The size can also be typed in. readChoices passes it on as plain text in diskSizeText.
    diskSize->setEditable(true);
    diskSize->addItems(ql::setup::diskSizeEntries());
    diskSize->setToolTip(ql::authoringText(201));
    recalculateButton = button(QStringLiteral("="), "recalculateButton", media);
    recalculateButton->setToolTip(QStringLiteral("Recalcule size"));
    recalculateButton->setFixedWidth(32);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(diskSize, 1);
    sizeRow->addWidget(recalculateButton);
    auto* mediaLayout = new QVBoxLayout(media);
    mediaLayout->addWidget(singleDisk);
    mediaLayout->addWidget(severalDisks);
    mediaLayout->addLayout(sizeRow);
    mediaLayout->addStretch(1);

    saveButton = button(ql::authoringText(80), "saveButton", content);
    saveButton->setToolTip(ql::authoringText(81));

    auto* choices = new QHBoxLayout;
    choices->addWidget(options, 1);
    choices->addWidget(media, 1);
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(listGroup, 1);
    layout->addWidget(publicationSize);
    layout->addWidget(totalSize);
    layout->addLayout(choices);
    layout->addWidget(saveButton, 0, Qt::AlignRight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(content);

    // The panel is a child of the window, not of content, so it stays usable while saveSet has
    // content disabled. Its Cancel button therefore still receives clicks.
    progressPanel = new QFrame(this);
    progressPanel->setObjectName(QStringLiteral("progressPanel"));
    progressPanel->setFrameShape(QFrame::Panel);
    progressPanel->setFrameShadow(QFrame::Raised);
    progressPanel->setAutoFillBackground(true);
    auto* copying = new QLabel(ql::authoringText(78), progressPanel);
    copying->setAlignment(Qt::AlignCenter);
    progressStep = new QLabel(progressPanel);
    progressStep->setObjectName(QStringLiteral("progressStep"));
    progressStep->setAlignment(Qt::AlignCenter);
    cancelButton = button(ql::authoringText(79), "cancelButton", progressPanel);
    auto* panelLayout = new QVBoxLayout(progressPanel);
    panelLayout->addWidget(copying);
    panelLayout->addWidget(progressStep);
    panelLayout->addWidget(cancelButton, 0, Qt::AlignHCenter);
    // The fixed size is what the centring in saveSet and resizeEvent works from. The panel stays
    // hidden until a write starts.
    progressPanel->resize(260, 120);
    progressPanel->hide();

    includeSetup->setChecked(true);
    compressViewer->setChecked(true);
    singleDisk->setChecked(true);
    diskSize->setCurrentIndex(0);
    // The defaults go into the builder first, then come back through showChoices so that the
    // viewer frame's enabled state follows viewerFormEnabled.
    readChoices();
    showChoices();

    connect(addButton, &QPushButton::clicked, this, &SetupDiskWindow::addPublications);
    connect(excludeButton, &QPushButton::clicked, this, &SetupDiskWindow::excludeSelected);
    // The content choices go through applyContentRule, while the viewer and media choices go
    // through applyMediaRule.
    for (QRadioButton* b : {includeSetup, viewerOnly})
        connect(b, &QRadioButton::clicked, this, &SetupDiskWindow::contentChanged);
    for (QRadioButton* b : {compressViewer, uncompressedViewer, singleDisk, severalDisks})
        connect(b, &QRadioButton::clicked, this, &SetupDiskWindow::viewerOrMediaChanged);
    connect(recalculateButton, &QPushButton::clicked, this, &SetupDiskWindow::recalculate);
    connect(saveButton, &QPushButton::clicked, this, &SetupDiskWindow::saveSet);
    connect(cancelButton, &QPushButton::clicked, this, &SetupDiskWindow::cancelRun);
    resize(520, 440);

    // The archive compiled last comes first, when it is still there.
    if (!lastArchive.isEmpty()) {
        // The archive is listed only when its path resolves and names an existing file. It is
        // listed in lower case, matching the drive form used elsewhere.
        const auto native = ql::platform::resolve(lastArchive.toStdString());
        if (native && QFileInfo(QString::fromStdString(*native)).isFile()) {
            publicationList->addItem(lastArchive.toLower());
            warnAboutSetupValues();
        }
    }
}

SetupDiskWindow::~SetupDiskWindow() = default;

// The texts are returned in list order, and this is the list the builder receives.
QStringList SetupDiskWindow::publications() const
{
    QStringList entries;
    for (int i = 0; i < publicationList->count(); ++i)
        entries << publicationList->item(i)->text();
    return entries;
}

// Every builder call that depends on the choices or the list (sizes, warnings, readyToWrite,
// write) is preceded by this copy, so the builder never works from stale widget state.
void SetupDiskWindow::readChoices()
{
    ql::setup::SetupChoices& c = builder_->choices;
    c.includeSetupProgram = includeSetup->isChecked();
    c.compressViewer = compressViewer->isChecked();
    c.severalDisks = severalDisks->isChecked();
    c.diskSizeText = diskSize->currentText();
    builder_->publications = publications();
}

// Each pair is mutually exclusive, so checking one button of a pair clears the other.
void SetupDiskWindow::showChoices()
{
    const ql::setup::SetupChoices& c = builder_->choices;
    (c.includeSetupProgram ? includeSetup : viewerOnly)->setChecked(true);
    (c.compressViewer ? compressViewer : uncompressedViewer)->setChecked(true);
    (c.severalDisks ? severalDisks : singleDisk)->setChecked(true);
    const bool enabled = ql::setup::viewerFormEnabled(c);
    viewerForm->setEnabled(enabled);
    compressViewer->setEnabled(enabled);
    uncompressedViewer->setEnabled(enabled);
}

void SetupDiskWindow::showSizes()
{
    readChoices();
    const ql::setup::SizeReport report = builder_->sizes();
    publicationSize->setText(report.publicationsLine);
    totalSize->setText(report.totalLine);
}

// Each warning is shown in its own modal box with an OK button, one after another.
void SetupDiskWindow::warnAboutSetupValues()
{
    readChoices();
    for (const QString& warning : builder_->warnings())
        prompts().message(this, MsgKind::Warning, warning, MsgButtons::Ok);
}

void SetupDiskWindow::addPublications()
{
    FileRequest request;
    request.mode = FileRequest::OpenMany;
    request.title = ql::authoringText(67);
    request.filter = ql::authoringText(66);
    request.initialName = QStringLiteral("*.htz");
    const QStringList chosen = prompts().chooseFiles(this, request);
    if (chosen.isEmpty())
        return;
    // Each chosen file is stored as an absolute path converted to drive form.
    for (const QString& file : chosen)
        publicationList->addItem(QString::fromStdString(
            ql::platform::toDriveForm(QFileInfo(file).absoluteFilePath().toStdString(), true)));
    showSizes();
    warnAboutSetupValues();
}

void SetupDiskWindow::excludeSelected()
{
    // Deleting a QListWidgetItem removes it from the list. selectedItems returns a separate list,
    // so deleting while looping over it is fine.
    for (QListWidgetItem* item : publicationList->selectedItems())
        delete item;
    showSizes();
}

void SetupDiskWindow::contentChanged()
{
    readChoices();
    // The rule may change other choices than the one clicked, so the buttons are redrawn from the
    // builder before the sizes are recomputed.
    ql::setup::applyContentRule(builder_->choices);
    showChoices();
    showSizes();
}

void SetupDiskWindow::viewerOrMediaChanged()
{
    readChoices();
    ql::setup::applyMediaRule(builder_->choices);
    showChoices();
    showSizes();
}

void SetupDiskWindow::recalculate()
{
    showSizes();
}

bool SetupDiskWindow::step(const QString& text)
{
    progressStep->setText(text);
    // The builder's write blocks the event loop. repaint draws the new text at once, and
    // processEvents lets a Cancel click or a close attempt arrive and set cancelRequested_.
    progressStep->repaint();
    QApplication::processEvents();
    if (!cancelRequested_)
        return false;
    // The flag is cleared once it has been used. The cursor and panel are removed here, and
    // saveSet then sees the Cancelled outcome and leaves them alone.
    cancelRequested_ = false;
    QApplication::restoreOverrideCursor();
    progressPanel->hide();
    return true;
}

void SetupDiskWindow::cancelRun()
{
    cancelRequested_ = true;
}

void SetupDiskWindow::saveSet()
{
    // This guards against starting a second run while one is still inside builder_->write.
    if (running_)
        return;
    readChoices();
    // When the builder is not ready, the save stops here and no folder is asked for.
    if (!builder_->readyToWrite())
        return;
    FolderDialog picker(this);
    picker.setWindowTitle(ql::authoringText(70));
    // The folder last chosen is offered again, but it is remembered only while this window exists.
    if (!lastFolder_.isEmpty())
        picker.setSelectedFolder(lastFolder_);
    if (prompts().execDialog(&picker) != QDialog::Accepted)
        return;
    const QString folder = picker.selectedFolder();
    lastFolder_ = folder;

    running_ = true;
    cancelRequested_ = false;
    // Everything except the progress panel is disabled, so the choices cannot change while the
    // write is running.
    findChild<QWidget*>(QStringLiteral("content"))->setEnabled(false);
    progressPanel->move((width() - progressPanel->width()) / 2,
                        (height() - progressPanel->height()) / 2);
    progressPanel->show();
    progressPanel->raise();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The write is synchronous. Events reach this window only through the step callbacks.
    const ql::setup::WriteOutcome outcome = builder_->write(folder);
    if (outcome != ql::setup::WriteOutcome::Cancelled) {
        // A cancelled run already took the panel and the hourglass away.
        progressPanel->hide();
        QApplication::restoreOverrideCursor();
    } else if (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
    }
    findChild<QWidget*>(QStringLiteral("content"))->setEnabled(true);
    running_ = false;
}

void SetupDiskWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The panel is kept centred, for example a 520 by 440 window places its 260 by 120 panel at
    // (130, 160).
    progressPanel->move((width() - progressPanel->width()) / 2,
                        (height() - progressPanel->height()) / 2);
}

void SetupDiskWindow::closeEvent(QCloseEvent* event)
{
    // The builder notices the flag at its next step and stops. The window itself stays open, so
    // closing it takes another attempt once the run has ended.
    if (running_) {
        // The run lives inside this window's events: stop it first.
        cancelRequested_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace ql::author
