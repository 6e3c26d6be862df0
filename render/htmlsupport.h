// Plain helpers behind the HTML views: names, the private link scheme, frame sets, link targets,
// history and text decoding. No widgets here, so tests drive them directly.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QPoint>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace ql::html {

// --- Names ------------------------------------------------------------------------------------
// Resolves `relative` against the folder of document `base`. Backslashes count as "/"; "." and
// ".." segments are folded (".." never climbs above the start). An absolute name ("/x", "c:\x")
// or one with a scheme ("http:", "mailto:") is kept as it is (only normalised). A leading
// "file:" or "file://" is dropped.
QString resolveName(const QString& base, const QString& relative);
// True for a name with a scheme of two or more letters ("http:", "mailto:", "javascript:"): such
// names are never asked for as documents ("file:" names are resolved to plain paths first).
bool isExternalName(const QString& name);
// Splits "page.htm#anchor" into its name and anchor ("" when there is none).
std::pair<QString, QString> splitAnchor(const QString& name);

// --- Tags -------------------------------------------------------------------------------------
// A tag as read from the text between '<' and '>': what the link rewriting and the renderer's
// markup pass work on.
struct Attribute {
    QString name;  // lower case
    QString value; // entities decoded
    QString raw;   // as written
};
struct Tag {
    QString name; // lower case, "/frameset" for an end tag
    std::vector<Attribute> attributes;
    QString afterName; // raw text between the name and ">"
};
// Position just after the tag that starts at `pos` ('<'), honouring quoted attribute values;
// -1 when the text ends inside the tag.
qsizetype tagEnd(const QString& s, qsizetype pos);
// Parses the tag text between '<' and '>' (exclusive).
Tag parseTag(const QString& inner);
// The attribute `name` (lower case) of `tag`, or nullptr.
const Attribute* findAttribute(const Tag& tag, const char* name);

// --- The private link scheme ------------------------------------------------------------------
inline constexpr const char* kLinkScheme = "qlnav";
struct LinkRef {
    QString target;
    QString href;
};
// An absolute URL text carrying target and href (safe inside a quoted HTML attribute once "&" is
// written "&amp;", which encodeLinkAttribute does).
QString encodeLink(const LinkRef& link);
QString encodeLinkAttribute(const LinkRef& link);
// Decodes a URL made by encodeLink; std::nullopt for any other URL.
std::optional<LinkRef> decodeLink(const QString& url);

// --- Document preparation ---------------------------------------------------------------------
// Decodes document bytes: UTF-8 with a BOM or a UTF-8 charset declaration, else Windows-1252.
QString decodeDocument(const QByteArray& data);
// Maps bytes of Windows-1252 to Unicode.
QString fromWindows1252(const QByteArray& data);
// Decodes HTML character references in an attribute value (&amp; &lt; &gt; &quot; &apos; &nbsp;
// &#N; &#xN;); unknown references stay as written.
QString decodeEntities(const QString& text);

// One area of a client-side image map (<map name=...><area ...>).
struct MapArea {
    enum Shape { Rect, Circle, Poly, Default };
    Shape shape = Rect;
    QList<int> coords;
    QString href;
    QString target;
    bool noHref = false; // an area that is not a link (it still hides the areas after it)
};
using ImageMaps = QHash<QString, QList<MapArea>>; // by map name, lower case

// The area of `areas` that contains point `p` (relative to the image's top-left), first match
// wins; nullptr when none does.
const MapArea* hitArea(const QList<MapArea>& areas, QPoint p);

// Images that use a map get a private source URL carrying the map's name and the real source.
inline constexpr const char* kImageScheme = "qlimg";
QString encodeMappedImage(const QString& mapName, const QString& src);
struct MappedImage {
    QString mapName; // lower case, without "#"
    QString src;
};
std::optional<MappedImage> decodeMappedImage(const QString& url);

struct PreparedDocument {
    QString html;            // anchors rewritten to the private scheme
    QString baseTarget;      // <base target=...>, "" when none
    QStringList soundTags;   // text of each <bgsound ...> tag after its name (<= 150 characters)
    ImageMaps maps;          // client-side image maps
    QColor textColor;        // <body text=...>, invalid when not given
    QColor linkColor;        // <body link=...>, invalid when not given
};
// Reads an HTML colour: "#rrggbb", "rrggbb", "#rgb" or a colour name; invalid when unreadable.
QColor parseHtmlColor(const QString& text);
// Rewrites the href of every <a> tag (and <area>) to the private scheme carrying its target (or the
// document's base target), gives images with a usemap their private source, replaces form inputs
// and list boxes by still text pictures of themselves, collects image maps and background-sound
// tags. Comments and the contents of script and style elements are left alone.
PreparedDocument prepareDocument(const QString& html);

// --- Frame sets -------------------------------------------------------------------------------
struct FrameNode {
    // A frame (isSet false) or a nested frame set (isSet true).
    bool isSet = false;
    // Frame:
    QString name;
    QString src;
    bool scrolling = true;  // scrolling="no" turns it off
    bool noResize = false;
    // Set:
    QStringList rows; // size texts as written, one per row ("" when none)
    QStringList cols;
    int border = -1;  // frameborder/border attribute, -1 when not given
    std::vector<FrameNode> children;
};
// Parses a frame-set document: the outermost <frameset> with its frames and nested sets, when the
// document's content starts with one (before any <body>). Depth and count are bounded; deeper sets
// and frames beyond the bounds are dropped.
std::optional<FrameNode> parseFrameSet(const QString& html);
inline constexpr int kMaxFrameDepth = 8;
inline constexpr int kMaxFramesPerSet = 64;
// The <title> of a document ("" when none), entities decoded, white space simplified.
QString documentTitle(const QString& html);

enum class SizeKind { Pixels, Percent, Relative };
struct SizeSpec {
    SizeKind kind = SizeKind::Relative;
    int value = 1; // pixels, percent or weight
};
// Parses a rows/cols list ("100,20%,*,2*"); an empty list gives one "*". Unreadable entries count
// as "*".
QList<SizeSpec> parseSizeList(const QString& sizeText);
// Distributes `total` pixels over the entries: pixels and percents first (scaled down when they do
// not fit), the rest over the "*" weights; without weights, the fixed sizes are scaled to fill.
// The result has one non-negative size per entry and sums to `total` (when total > 0).
QList<int> splitSizes(const QList<SizeSpec>& sizeItems, int total);

// --- Link targets -----------------------------------------------------------------------------
enum class TargetKind { SameFrame, NamedFrame, ParentSet, WholeView };
// Where a clicked link with `target` goes, given whether a frame of that name exists.
TargetKind routeClick(const QString& target, bool frameExists);
// Where an explicit load into `target` goes (no source frame): named frame or whole view.
TargetKind routeLoad(const QString& target, bool frameExists);

// --- History ----------------------------------------------------------------------------------
// A bounded list, newest first. index 0 is the newest entry; a larger index is older.
template <typename T>
class HistoryList {
public:
    explicit HistoryList(int maxCount = 20) : max_(maxCount < 0 ? 0 : maxCount) {}
    int maxCount() const { return max_; }
    void setMaxCount(int count)
    {
        max_ = count < 0 ? 0 : count;
        trim();
    }
    int count() const { return static_cast<int>(items_.size()); }
    int index() const { return index_; }
    bool empty() const { return items_.empty(); }
    // Records a new current entry: the entries newer than the current one are dropped.
    void push(const T& item)
    {
        if (max_ == 0)
            return;
        items_.erase(items_.begin(), items_.begin() + index_);
        items_.insert(items_.begin(), item);
        index_ = 0;
        trim();
    }
    // Moves to `index` (clipped); returns the entry there, or nullptr when the list is empty.
    const T* moveTo(int index)
    {
        if (items_.empty())
            return nullptr;
        index_ = index < 0 ? 0 : (index >= count() ? count() - 1 : index);
        return &items_[static_cast<size_t>(index_)];
    }
    T* current() { return items_.empty() ? nullptr : &items_[static_cast<size_t>(index_)]; }
    const T& at(int i) const { return items_[static_cast<size_t>(i)]; }
    void clear()
    {
        items_.clear();
        index_ = 0;
    }

private:
    void trim()
    {
        if (count() > max_)
            items_.resize(static_cast<size_t>(max_));
        if (index_ >= count())
            index_ = count() > 0 ? count() - 1 : 0;
    }
    std::vector<T> items_;
    int index_ = 0;
    int max_;
};

} // namespace ql::html
