// FrameView: an HTML view that also shows frame sets.
//
// A document whose content is a <frameset rows=... cols=...> becomes splitters of named frames
// (nested sets too; sizes in pixels, percent and "*" weights), each frame an HtmlView of its own.
// A frame whose document is itself a frame set becomes a nested set in place of that frame, and
// onFrameSetLoaded is raised. Any other document is shown in one HtmlView filling the view.
//
// The events, defaults and properties are those of HtmlView; they apply to every frame. All frames
// ask for documents and images through this view's onStreamRequest / onImageRequest.
//
// Link targets when a link is clicked in a frame (after onHotSpotTargetClick / onHotSpotClick left
// it unhandled): no target or "_self" -> the same frame; a frame name -> that frame; "_parent" ->
// the frame holding the clicked frame's set (the whole view for the outermost set); "_top" and
// unknown names -> the whole view. loadTargetFromFile(name, target) loads into the frame named
// `target`; "", "_top", "_parent", "_self" and names of no frame load into the whole view.
//
// Defaults as HtmlView (no history until historyMaxCount is set).
//
// History: one list for the whole view. Each navigation (whole view or a single frame, anchors
// included) records the state of all frames (document and scroll position); going back restores it.
// historyIndex() 0 is the newest. Each frame also keeps its own history, used by its context menu
// ("Back in Frame", "Forward in Frame").
#pragma once

#include "render/htmlview.h"

#include <QStringList>
#include <QWidget>
#include <memory>

class QPrinter;

namespace ql {

// Called when a frame's document turned out to be a frame set (a nested set was built).
using FrameSetLoadedHandler = std::function<void(const QString& frameName, const QString& name)>;

class FrameView : public QWidget, public HtmlViewEvents {
    Q_OBJECT
public:
    explicit FrameView(QWidget* parent = nullptr);
    ~FrameView() override;

    // Events: those of HtmlViewEvents, and:
    FrameSetLoadedHandler onFrameSetLoaded;

    // --- Properties (applied to every frame) ---
    bool viewImages() const;
    void setViewImages(bool on);
    int historyMaxCount() const;
    void setHistoryMaxCount(int count);
    QString defFontName() const;
    void setDefFontName(const QString& name);
    QString defPreFontName() const;
    void setDefPreFontName(const QString& name);
    int defFontSize() const;
    void setDefFontSize(int points);
    QColor defFontColor() const;
    void setDefFontColor(const QColor& color);
    QColor defHotSpotColor() const;
    void setDefHotSpotColor(const QColor& color);
    QColor defBackground() const;
    void setDefBackground(const QColor& color);
    bool noSelect() const;
    void setNoSelect(bool on);
    QString baseFolder() const;
    void setBaseFolder(const QString& folder);

    // --- Loading ---
    void loadFromFile(const QString& name);                         // into the whole view
    void loadTargetFromFile(const QString& name, const QString& target);
    // Shows a text (or document bytes) in the whole view; recorded in the history, going back to
    // it shows the same text again.
    void loadFromString(const QString& html, const QString& name = QString());
    void loadFromBuffer(const QByteArray& data, const QString& name = QString());
    // Asks for every shown document again, keeping the frame layout and scroll positions.
    void reload();

    QString currentFile() const;   // the whole view's document (the frame-set document for a set)
    QString documentTitle() const; // its <title>
    bool isFrameSet() const;

    // The view a command works on: the frame last clicked or focused; without frames the single
    // view. nullptr when a frame set is shown and no frame has been clicked yet.
    HtmlView* activeView() const;
    // The frame named `name` (ASCII case ignored), or nullptr.
    HtmlView* frameView(const QString& name) const;
    QStringList frameNames() const; // in document order, nested sets included
    // The single view when no frame set is shown, else nullptr.
    HtmlView* mainView() const;

    // --- Commands on activeView() (do nothing / return 0 or false without one) ---
    int position() const;
    void setPosition(int value);
    int selectionLength() const;
    QString selectedText() const;
    int copyToClipboard(int maxLength = -1);
    void selectAll();
    bool findNext(const QString& text, bool matchCase);
    void print(QPrinter* printer, int fromPage, int toPage);

    // --- History of the whole view ---
    int historyIndex() const;
    void setHistoryIndex(int index);
    int historyCount() const;
    bool goBack();
    bool goForward();
    void clearHistory();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace ql
