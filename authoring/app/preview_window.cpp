/*
 * Shows a file in one shared preview child window and handles the links clicked in it. showPreview
 * creates that window on first use, or reuses the one still open, and adds it to the main window.
 * It then sets the viewer's default colours and font, sets the file's folder as base folder and
 * loads the page, text or picture. The viewer's callbacks read referenced files relative to that
 * folder, show hovered links in the status line, and send clicks through classifyPreviewLink. Each
 * clicked link is then played, started after a yes, passed to the desktop player or left for the
 * view to follow.
 */
#include "authoring/app/preview_window.h"

#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>
#include <QLabel>
#include <QProcess>
#include <QSoundEffect>
#include <QUrl>
#include <QVBoxLayout>

#include "strings/authoring_texts.h"
#include "render/colors.h"
#include "authoring/project/file_tree.h"
#include "render/frameview.h"
#include "authoring/app/main_window.h"
#include "authoring/app/preview_links.h"
#include "authoring/app/prompts.h"
#include "render/htmlview.h"

namespace ql::author {

namespace {

// The single preview. The window deletes itself on close and the QPointer then reads null, so the
// next showPreview builds a fresh one.
QPointer<PreviewWindow> g_preview;

} // namespace

PreviewWindow::PreviewWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("previewWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    viewer = new ql::FrameView(this);
    viewer->setObjectName(QStringLiteral("previewView"));
    // Used for both pages and images: a relative name is read from the folder last set by
    // showPreview, and a file that cannot be opened gives no data.
    const auto read = [this](const QString& name) -> std::optional<QByteArray> {
        QFile file(QFileInfo(name).isAbsolute() ? name : folder + u'/' + name);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    };
    viewer->onStreamRequest = read;
    viewer->onImageRequest = read;
    viewer->onHotSpotTargetCovered = [this](const QString& target, const QString& url) {
        linkCovered(target, url);
    };
    viewer->onHotSpotTargetClick = [this](const QString& target, const QString& url,
                                          bool& handled) { linkClicked(target, url, handled); };
    statusLine = new QLabel(this);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setFrameShape(QFrame::StyledPanel);
    statusLine->setFrameShadow(QFrame::Sunken);
    statusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(viewer, 1);
    layout->addWidget(statusLine);
    resize(400, 400);
    // Reuses one QSoundEffect child, created on first use, so each click replaces the previous
    // sound's source instead of adding another player.
    playSound = [this](const QString& file) {
        auto* sound = findChild<QSoundEffect*>();
        if (!sound)
            sound = new QSoundEffect(this);
        sound->setSource(QUrl::fromLocalFile(file));
        sound->play();
    };
}

void PreviewWindow::linkCovered(const QString& target, const QString& url)
{
    statusLine->setText(previewHoverText(target, url));
}

QString PreviewWindow::nativeName(const QString& name) const
{
    // Relative to the document shown (in the frame last clicked), then to the file's folder.
    ql::HtmlView* view = viewer->activeView();
    const QString expanded = view ? view->expandName(name) : name;
    return QFileInfo(expanded).isAbsolute() ? expanded : folder + u'/' + expanded;
}

void PreviewWindow::linkClicked(const QString&, const QString& url, bool& handled)
{
    const PreviewLink link = classifyPreviewLink(url);
    switch (link.kind) {
    case PreviewLink::External:
        statusLine->setText(url);
        handled = true;
        return;
    case PreviewLink::PlaySound:
        if (playSound)
            playSound(nativeName(link.name));
        handled = true;
        return;
    case PreviewLink::StartProgram: {
        handled = true;
        const QString program = nativeName(link.name);
        // A page can name any program: nothing starts without the author's yes.
        const QString question = QStringLiteral("Start the program ") + program
            + (link.parameters.isEmpty() ? QString() : u' ' + link.parameters)
            + QStringLiteral("?");
        if (prompts().message(this, MsgKind::Confirmation, question, MsgButtons::YesNo)
            == MsgResult::Yes)
            prompts().startProgram(program, QProcess::splitCommand(link.parameters));
        return;
    }
    case PreviewLink::PlayMedia: {
        handled = true;
        const PlayerCall call = mediaPlayerCall(nativeName(link.name));
        prompts().startProgram(call.program, call.arguments);
        return;
    }
    // handled is left as the view passed it, so the view goes on and follows the link.
    case PreviewLink::Follow:
        statusLine->setText(url);
        return;
    }
}

PreviewWindow* currentPreview()
{
    return g_preview;
}

PreviewWindow* showPreview(MainWindow* mainForm, const QString& file, const QString& native,
                          const PublicationOptions& defaults)
{
    const int kind = ql::previewKind(file);
    // For previewKind 9 no preview is shown: any open preview is closed, through its frame when it
    // has one, and an error message follows.
    if (kind == 9) {
        if (g_preview) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(g_preview->parentWidget()))
                sub->close();
            else
                g_preview->close();
        }
        prompts().message(mainForm, MsgKind::Error, ql::authoringText(17), MsgButtons::Ok);
        return nullptr;
    }
    // Only a new preview is added to the frame, and the children are tiled only then, so a reused
    // window keeps its place and size.
    const bool created = !g_preview;
    if (created) {
        g_preview = new PreviewWindow;
        if (mainForm)
            mainForm->addChild(g_preview);
    }
    ql::FrameView* view = g_preview->viewer;
    view->setDefFontColor(colorFromStored(defaults.fontColor));
    view->setDefHotSpotColor(colorFromStored(defaults.linkColor));
    view->setDefBackground(colorFromStored(defaults.backColor));
    // Stored sizes above 200 are cut to 200, e.g. 300 becomes 200, before the conversion to int.
    view->setDefFontSize(int(qMin<std::uint32_t>(defaults.fontSize, 200)));
    view->setDefFontName(defaults.fontName);
    g_preview->setWindowTitle(native);
    // Relative references in the page resolve against the file's own folder.
    const QFileInfo info(native);
    view->setBaseFolder(info.absolutePath());
    g_preview->folder = info.absolutePath();
    view->setViewImages(true);
    // Kind 0 is loaded by file name alone; the base folder set above supplies the rest of its
    // path.
    if (kind == 0) {
        view->loadFromFile(info.fileName());
    } else if (kind == 2) {
        QFile text(native);
        QString body;
        // The text is escaped so that markup in it shows literally inside the pre block; a file
        // that cannot be opened shows an empty block.
        if (text.open(QIODevice::ReadOnly))
            body = QString::fromLocal8Bit(text.readAll()).toHtmlEscaped();
        view->loadFromString(QStringLiteral("<pre>") + body + QStringLiteral("</pre>"),
                             info.fileName());
    } else {
        view->loadFromString(QStringLiteral("<img src=\"") + info.fileName().toHtmlEscaped()
                                 + QStringLiteral("\">"),
                             info.fileName());
    }
    g_preview->show();
    // Inside the frame the sub-window holding the preview has to be shown too, or the preview
    // stays hidden.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(g_preview->parentWidget()))
        sub->show();
    if (created && mainForm)
        mainForm->tileChildren();
    return g_preview;
}

} // namespace ql::author
