#include "render/page.h"

#include "render/htmlsupport.h"
#include "render/markup.h"
#include "render/styles.h"
#include "render/useragent.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPointer>
#include <QFontMetrics>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string_view>

#include <el_image.h>
#include <el_text.h>

namespace ql::render {

namespace {

constexpr qint64 kMaxPicturePixels = 64LL * 1024 * 1024;
constexpr int kMaxImportedSheets = 64;
constexpr int kMaxFontPixels = 800;

// A few values by key, the most recently used kept last, shared by the threads that make pages.
template <typename Value>
class RecentlyUsed {
public:
    explicit RecentlyUsed(std::size_t capacity) : capacity_(capacity) {}

    std::optional<Value> find(const QByteArray& key)
    {
        QMutexLocker lock(&mutex_);
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->first != key)
                continue;
            auto entry = std::move(*it);
            kept_.erase(it);
            kept_.push_back(std::move(entry));
            return kept_.back().second;
        }
        return std::nullopt;
    }

    void insert(const QByteArray& key, const Value& value)
    {
        QMutexLocker lock(&mutex_);
        kept_.emplace_back(key, value);
        if (kept_.size() > capacity_)
            kept_.erase(kept_.begin());
    }

private:
    QMutex mutex_;
    std::size_t capacity_;
    std::vector<std::pair<QByteArray, Value>> kept_;
};

// A style sheet file's text as the engine should read it (decoded, bounded, adapted), by the
// file's bytes: the pages of a site link the same sheets, and pages are made on worker threads
// too. A few of the last sheets are kept, up to a bounded size.
QString adaptedStyleSheet(const QByteArray& data)
{
    constexpr qsizetype kMostKeptBytes = 1024 * 1024; // larger sheets are adapted every time
    static RecentlyUsed<QString> kept(16);
    const bool keep = data.size() <= kMostKeptBytes;
    if (keep)
        if (std::optional<QString> adapted = kept.find(data))
            return *adapted;
    QString css = html::decodeDocument(data);
    if (css.size() > kMaxMarkupChars)
        css.truncate(kMaxMarkupChars);
    QString adapted = adaptStyleSheet(css);
    if (keep)
        kept.insert(data, adapted);
    return adapted;
}

// Parsed master sheets by their text. Pages of one site mostly need the same rules, so the sheet
// is parsed once for them. The engine only reads a context's sheet while it styles a document
// (pages are made on worker threads too, at the same time): a context is never changed once
// parsed, and each page holds its own reference. (The master sheet holds no @media block: the
// engine would mark such a block used or not per document, in the shared sheet.)
std::shared_ptr<litehtml::context> masterContext(const QByteArray& master)
{
    static RecentlyUsed<std::shared_ptr<litehtml::context>> kept(8);
    if (std::optional<std::shared_ptr<litehtml::context>> context = kept.find(master))
        return *context;
    auto context = std::make_shared<litehtml::context>();
    context->load_master_stylesheet(master.constData());
    kept.insert(master, context);
    return context;
}

QString fromUtf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

QColor toColor(const litehtml::web_color& c) { return QColor(c.red, c.green, c.blue, c.alpha); }

QRect toRect(const litehtml::position& p) { return QRect(p.x, p.y, p.width, p.height); }

bool sameColor(const litehtml::web_color& a, const litehtml::web_color& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// A rounded-rectangle path for a box with CSS corner radii.
QPainterPath roundedPath(const QRectF& r, const litehtml::border_radiuses& radii)
{
    QPainterPath path;
    const qreal tl = std::min<qreal>(radii.top_left_x, std::min(r.width(), r.height()) / 2);
    const qreal tr = std::min<qreal>(radii.top_right_x, std::min(r.width(), r.height()) / 2);
    const qreal br = std::min<qreal>(radii.bottom_right_x, std::min(r.width(), r.height()) / 2);
    const qreal bl = std::min<qreal>(radii.bottom_left_x, std::min(r.width(), r.height()) / 2);
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    if (tr > 0)
        path.arcTo(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr, 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        path.arcTo(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        path.arcTo(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        path.arcTo(r.left(), r.top(), 2 * tl, 2 * tl, 180, -90);
    path.closeSubpath();
    return path;
}

bool hasRadius(const litehtml::border_radiuses& r)
{
    return r.top_left_x > 0 || r.top_right_x > 0 || r.bottom_left_x > 0 || r.bottom_right_x > 0;
}

// Whether a font family is installed. Asking the font database costs a fontconfig substitution
// (~0.4 ms) per call, and create_font asks several times per font: families found are remembered
// for the process (fonts are added while it runs, never removed); families not found are
// remembered for the page being loaded (`missing`, owned by the caller) and, while the
// application announces changes of its font database (fonts are added while it runs, such as a
// publication's), for the process until the next change.
bool familyInstalled(const QString& family, QSet<QString>& missing)
{
    static QMutex mutex;
    static QSet<QString> installed;
    static QSet<QString> absent;          // not installed when the database was last asked
    static std::atomic<quint64> changes{0}; // font database changes seen
    static QPointer<QGuiApplication> watched; // the application whose changes clear `absent`
    bool watching = false;
    {
        QMutexLocker lock(&mutex);
        if (installed.contains(family))
            return true;
        if (qGuiApp && watched != qGuiApp) {
            absent.clear();
            // Direct: the change is seen before the code that added a font goes on.
            QObject::connect(
                qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp,
                [] {
                    QMutexLocker lockChange(&mutex);
                    ++changes;
                    absent.clear();
                },
                Qt::DirectConnection);
            watched = qGuiApp;
        }
        watching = watched && watched == qGuiApp;
        if (watching && absent.contains(family))
            return false;
    }
    if (missing.contains(family))
        return false;
    const quint64 asked = changes;
    if (QFontDatabase::hasFamily(family)) {
        QMutexLocker lock(&mutex);
        installed.insert(family);
        return true;
    }
    missing.insert(family);
    QMutexLocker lock(&mutex);
    if (watching && changes == asked) // not if fonts were added meanwhile
        absent.insert(family);
    return false;
}

// The installed family that stands for `family` as browsers on this platform resolve it: the
// common Windows faces by their metric-compatible free faces, so that text takes the same room
// (empty when nothing installed stands for it).
QString metricCompatibleFamily(const QString& lower, QSet<QString>& missing)
{
    static const struct {
        const char* names[6];
        const char* faces[3];
    } aliases[] = {
        {{"arial", "helvetica", "helvetica neue", "arimo", "sans-serif", nullptr},
         {"Liberation Sans", "Arimo", nullptr}},
        {{"times new roman", "times", "tinos", "serif", nullptr, nullptr}, {"Liberation Serif", "Tinos", nullptr}},
        {{"courier new", "courier", "cousine", nullptr, nullptr, nullptr}, {"Liberation Mono", "Cousine", nullptr}},
    };
    for (const auto& alias : aliases) {
        for (const char* name : alias.names) {
            if (!name || lower != QLatin1String(name))
                continue;
            for (const char* face : alias.faces)
                if (face && familyInstalled(QString::fromLatin1(face), missing))
                    return QString::fromLatin1(face);
            return QString();
        }
    }
    return QString();
}

// Splits a CSS font-family list. A family that is not installed gives way to its metric-compatible
// face; the generic families follow browsers' defaults (Times New Roman, Arial) where those
// faces are there, else fontconfig's aliases.
QStringList fontFamilies(const QString& list, const QString& fallback, QSet<QString>& missing)
{
    QStringList out;
    auto add = [&out, &missing](const QString& family) {
        const QString lower = family.toLower();
        if (lower == QLatin1String("serif") || lower == QLatin1String("sans-serif") || lower == QLatin1String("monospace")
            || lower == QLatin1String("cursive") || lower == QLatin1String("fantasy")) {
            const QString face = metricCompatibleFamily(lower, missing);
            out << (face.isEmpty() ? lower : face);
            return;
        }
        if (!familyInstalled(family, missing)) {
            const QString face = metricCompatibleFamily(lower, missing);
            if (!face.isEmpty()) {
                out << face;
                return;
            }
        }
        out << family;
    };
    for (QString f : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        f = f.trimmed();
        if (f.size() >= 2 && (f.startsWith(QLatin1Char('"')) || f.startsWith(QLatin1Char('\''))))
            f = f.mid(1, f.size() - 2);
        const QString lower = f.toLower();
        if (lower == QLatin1String("system-ui") || lower == QLatin1String("-apple-system")
            || lower == QLatin1String("blinkmacsystemfont"))
            add(QStringLiteral("sans-serif"));
        else if (lower == QLatin1String("ui-monospace"))
            add(QStringLiteral("monospace"));
        else if (!f.isEmpty())
            add(f);
    }
    if (out.isEmpty())
        add(fallback);
    return out;
}

bool isElement(const litehtml::element* e, const char* tag)
{
    const char* name = e->get_tagName();
    return name && std::strcmp(name, tag) == 0;
}

// The root element (html). Browsers paint the root's background (else the body's) over the
// whole canvas: the page and the rest of the view. litehtml paints it only while the area drawn
// touches the root's box, so the rows of a view past the end of a short page kept the view's
// own colour. The page paints the canvas itself before each draw (canvasBackground), and the
// root's own painting of it is left out.
class RootElement final : public litehtml::html_tag {
public:
    RootElement(const std::shared_ptr<litehtml::document>& doc, bool* skipBackground)
        : html_tag(doc), skipBackground_(skipBackground)
    {
    }

    // The root's background, else the body's, placed against the root's box as browsers place
    // the canvas picture; std::nullopt when neither has one. Clip and border boxes are left for
    // the caller to set to the area drawn.
    std::optional<litehtml::background_paint> canvasBackground()
    {
        const litehtml::background* bg = get_background(true);
        if (!bg) {
            for (const auto& child : m_children)
                if (child->is_body()) {
                    bg = child->get_background(true);
                    break;
                }
        }
        if (!bg)
            return std::nullopt;
        litehtml::background_paint paint;
        init_background_paint(m_pos, paint, bg);
        paint.border_radius = litehtml::border_radiuses();
        paint.is_root = true;
        return paint;
    }

    void draw_background(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override
    {
        *skipBackground_ = true; // the borders are still drawn
        html_tag::draw_background(hdc, x, y, clip);
        *skipBackground_ = false;
    }

private:
    bool* skipBackground_;
};

// The outer box of a form control (the markup pass names it "qlctl-input", "qlctl-select" or
// "qlctl-textarea"). A control is an atomic inline box: a page's `display: inline` on it (as on
// `form input`) leaves it a box with its own size, as browsers do, instead of letting its parts
// run into the line; a button given a height shows its caption in the middle of it. A checked
// check box, filled blue by the user-agent sheet, gets the white
// tick browsers draw on it (the engine draws no transformed boxes, so no style sheet can).
class ControlElement final : public litehtml::html_tag {
public:
    ControlElement(const std::shared_ptr<litehtml::document>& doc, bool tick, bool button)
        : html_tag(doc), tick_(tick), button_(button)
    {
    }

    void parse_styles(bool is_reparse) override
    {
        html_tag::parse_styles(is_reparse);
        if (m_display == litehtml::display_inline)
            m_display = litehtml::display_inline_block;
        // The engine applies `box-sizing: border-box` to widths only: a fixed height (buttons,
        // drop-down boxes and check boxes size their border box) gives up the room of the
        // vertical borders and padding here.
        if (m_box_sizing == litehtml::box_sizing_border_box && !m_css_height.is_predefined()
            && m_css_height.units() != litehtml::css_units_percentage) {
            auto document = get_document();
            auto pixels = [&](litehtml::css_length length) {
                return length.is_predefined() || length.units() == litehtml::css_units_percentage
                    ? 0
                    : document->cvt_units(length, m_font_size);
            };
            auto border = [&](const litehtml::css_border& b) {
                return b.style == litehtml::border_style_none || b.style == litehtml::border_style_hidden ? 0 : pixels(b.width);
            };
            const int room = pixels(m_css_padding.top) + pixels(m_css_padding.bottom) + border(m_css_borders.top)
                + border(m_css_borders.bottom);
            const int height = pixels(m_css_height);
            if (room > 0)
                m_css_height.set_value(static_cast<float>(std::max(0, height - room)), litehtml::css_units_px);
        }
        // A button taller than its caption shows the caption in the middle, as browsers do: the
        // room above the line goes to the top padding.
        if (button_ && !m_css_height.is_predefined() && m_css_height.units() == litehtml::css_units_px) {
            const int content = static_cast<int>(m_css_height.val());
            const int extra = content - m_line_height;
            if (extra > 1) {
                const int top = m_css_padding.top.is_predefined() || m_css_padding.top.units() != litehtml::css_units_px
                    ? 0
                    : static_cast<int>(m_css_padding.top.val());
                m_css_padding.top.set_value(static_cast<float>(top + extra / 2), litehtml::css_units_px);
                m_css_height.set_value(static_cast<float>(content - extra / 2), litehtml::css_units_px);
            }
        }
    }

    void draw_background(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override
    {
        html_tag::draw_background(hdc, x, y, clip);
        auto* p = reinterpret_cast<QPainter*>(hdc);
        if (!tick_ || !p || m_display == litehtml::display_inline || m_display == litehtml::display_none)
            return;
        // The padding box (the inside of the border), in document coordinates.
        const QRectF box(m_pos.x + x - m_padding.left, m_pos.y + y - m_padding.top, m_pos.width + m_padding.width(),
                         m_pos.height + m_padding.height());
        if (box.width() < 4 || box.height() < 4)
            return;
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.18, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.40, box.top() + box.height() * 0.74);
        tick.lineTo(box.left() + box.width() * 0.82, box.top() + box.height() * 0.26);
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(QPen(QColor(Qt::white), std::max(1.5, std::min(box.width(), box.height()) * 0.16), Qt::SolidLine,
                       Qt::FlatCap, Qt::MiterJoin));
        p->setBrush(Qt::NoBrush);
        p->drawPath(tick);
        p->restore();
    }

private:
    bool tick_;   // a checked check box
    bool button_; // a submit, reset or button input
};

// Whether the class list `classes` holds `name`.
bool hasClass(const std::string& classes, std::string_view name)
{
    for (std::size_t from = 0; from < classes.size();) {
        const std::size_t start = classes.find_first_not_of(" \t\r\n\f", from);
        if (start == std::string::npos)
            break;
        std::size_t end = classes.find_first_of(" \t\r\n\f", start);
        if (end == std::string::npos)
            end = classes.size();
        if (std::string_view(classes).substr(start, end - start) == name)
            return true;
        from = end;
    }
    return false;
}

} // namespace

bool fontFamilyInstalled(const QString& family)
{
    QSet<QString> missing;
    return familyInstalled(family, missing);
}

QImage decodePicture(const QByteArray& data)
{
    const QByteArray head = data.left(512).trimmed();
    if (head.startsWith("<svg") || head.startsWith("<?xml") || head.contains("<svg")) {
        QSvgRenderer svg(data);
        if (!svg.isValid())
            return QImage();
        QSize size = svg.defaultSize();
        if (size.isEmpty())
            size = QSize(300, 150);
        size = size.boundedTo(QSize(4000, 4000));
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        svg.render(&p);
        return img;
    }
    const char* format = nullptr;
    if (data.startsWith("BM"))
        format = "BMP";
    else if (data.startsWith("GIF8"))
        format = "GIF";
    else if (data.startsWith("\x89PNG"))
        format = "PNG";
    else if (data.startsWith("\xFF\xD8"))
        format = "JPG";
    if (!format)
        return QImage();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels)
        return QImage();
    QImage img = reader.read();
    return img;
}

struct Page::Font {
    QFont font;
    QFontMetricsF metrics;
    int ascent = 0;
    int descent = 0;
    QHash<QByteArray, int> widths; // text widths already measured, by UTF-8 text
    explicit Font(const QFont& f) : font(f), metrics(f) {}
};

Page::Page(PageHost host, PageSettings settings) : host_(std::move(host)), settings_(std::move(settings))
{
    defaultFontName_ = settings_.fontName.toUtf8();
}

Page::~Page()
{
    fallbacks_ = LayoutFallbacks();
    doc_.reset(); // deletes the fonts through delete_font while this container still lives
}

void Page::load(const QString& html, const QString& name)
{
    fallbacks_ = LayoutFallbacks();
    fallbacksApplied_ = false;
    doc_.reset();
    name_ = name;
    baseUrl_ = name;
    images_.clear();
    sourceNames_.clear();
    importedSheets_.clear();
    importCount_ = 0;
    familyLists_.clear();
    missingFamilies_.clear();
    layoutWidth_ = -1;
    drawIndex_.clear();
    drawIndexReady_ = false;
    text_.clear();
    runs_.clear();

    mediaWidths_.clear();
    collectMediaWidths(html, mediaWidths_);
    PreparedMarkup markup = prepareMarkup(html);
    inlinePictures_ = std::move(markup.svgs);
    documentNames_ = std::move(markup.names);

    // The view's defaults lie beneath the page's own styles: they are part of the master sheet.
    QByteArray master(userAgentStyleSheet());
    master += QStringLiteral("\nhtml { color: %1; }\na:link, a:visited { color: %2; }\n"
                             "pre, code, kbd, samp, tt, xmp, plaintext, listing { font-family: \"%3\", monospace; }\n")
                  .arg(settings_.textColor.name(), settings_.linkColor.name(), settings_.preFontName)
                  .toUtf8();
    // Rules for elements, classes and ids the page lacks are left out: the engine matches every
    // rule of the master sheet against every element.
    context_ = masterContext(pruneStyleSheet(QString::fromUtf8(master), documentNames_).toUtf8());
    doc_ = litehtml::document::createFromUTF8(markup.utf8.constData(), this, context_.get());
}

bool Page::layout(int width, bool force)
{
    if (!doc_)
        return false;
    width = std::max(width, 1);
    if (width == layoutWidth_ && !force)
        return false;
    layoutWidth_ = width;
    // The stand-ins for flex and grid layouts depend on the styles of the current media: a
    // restyle (media_changed) starts from the page's own attributes, and the stand-ins are
    // worked out again.
    fallbacks_.undo();
    if (doc_->media_changed() || !fallbacksApplied_) {
        fallbacks_.apply(doc_->root());
        fallbacksApplied_ = true;
    } else {
        fallbacks_.reapply();
    }
    doc_->render(width);
    fallbacks_.stretchRows();
    collectText();
    drawIndex_.clear();
    drawIndexReady_ = false;
    return true;
}

bool Page::restylesAt(int width) const
{
    if (!doc_ || layoutWidth_ < 0 || width == layoutWidth_)
        return false;
    const int low = std::min(width, layoutWidth_);
    const int high = std::max(width, layoutWidth_);
    return std::any_of(mediaWidths_.begin(), mediaWidths_.end(), [&](int w) { return low <= w && w <= high; });
}

int Page::width() const { return doc_ ? doc_->width() : 0; }
int Page::height() const { return doc_ ? doc_->height() : 0; }

void Page::draw(QPainter& painter, const QRect& area)
{
    if (!doc_)
        return;
    if (!drawIndexReady_)
        indexForDrawing();
    // Hide the subtrees that lie wholly outside the area for this draw only (the flag is the one
    // litehtml's draw walk checks); the flags set here are cleared again below.
    std::vector<litehtml::element*> hidden;
    for (std::size_t i = 0; i < drawIndex_.size();) {
        const DrawNode& node = drawIndex_[i];
        if (node.keep || (node.bottom >= area.top() && node.top <= area.bottom())) {
            ++i;
            continue;
        }
        if (!node.element->skip()) {
            node.element->skip(true);
            hidden.push_back(node.element);
        }
        i = static_cast<std::size_t>(node.end);
    }
    painter_ = &painter;
    clipDepth_ = 0;
    painter.save();
    QRect canvas = area;
    if (painter.hasClipping())
        canvas = canvas.united(painter.clipBoundingRect().toAlignedRect());
    drawCanvas(painter, canvas);
    const litehtml::position clip(area.x(), area.y(), area.width(), area.height());
    doc_->draw(reinterpret_cast<litehtml::uint_ptr>(&painter), 0, 0, &clip);
    while (clipDepth_ > 0) {
        painter.restore();
        --clipDepth_;
    }
    painter.restore();
    painter_ = nullptr;
    for (litehtml::element* el : hidden)
        el->skip(false);
}

void Page::drawCanvas(QPainter& painter, const QRect& area)
{
    auto* root = doc_ ? dynamic_cast<RootElement*>(doc_->root().get()) : nullptr;
    if (!root || area.isEmpty())
        return;
    std::optional<litehtml::background_paint> paint = root->canvasBackground();
    if (!paint)
        return;
    paint->clip_box = litehtml::position(area.x(), area.y(), area.width(), area.height());
    paint->border_box = paint->clip_box;
    painter.save();
    painter.setClipRect(area, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    draw_background(reinterpret_cast<litehtml::uint_ptr>(&painter), *paint);
    painter.restore();
}

void Page::indexForDrawing()
{
    drawIndex_.clear();
    drawIndexReady_ = true;
    if (!doc_)
        return;
    // Glyphs, list markers and borders may reach a little beyond the boxes litehtml reports
    // (line heights smaller than the font, outside markers): extents are widened by this much.
    constexpr int kSlack = 128;
    std::vector<std::pair<litehtml::element*, int>> stack{{doc_->root().get(), 0}}; // element, depth
    std::vector<std::size_t> open; // indices of the ancestors of the next node
    auto close = [&](std::size_t depth) {
        while (open.size() > depth) {
            const std::size_t index = open.back();
            open.pop_back();
            DrawNode& node = drawIndex_[index];
            node.end = static_cast<int>(drawIndex_.size());
            if (!open.empty()) {
                DrawNode& parent = drawIndex_[open.back()];
                parent.top = std::min(parent.top, node.top);
                parent.bottom = std::max(parent.bottom, node.bottom);
                parent.keep = parent.keep || node.keep;
            }
        }
    };
    while (!stack.empty()) {
        auto [el, depth] = stack.back();
        stack.pop_back();
        close(static_cast<std::size_t>(depth));
        // Elements litehtml does not draw add nothing (their boxes may be stale).
        if (!el || el->skip() || el->get_display() == litehtml::display_none)
            continue;
        const litehtml::position p = el->get_placement();
        DrawNode node{el,
                      p.y - el->padding_top() - el->border_top() - std::max(0, el->margin_top()) - kSlack,
                      p.y + p.height + el->padding_bottom() + el->border_bottom() + std::max(0, el->margin_bottom()) + kSlack,
                      0, el->is_positioned()};
        open.push_back(drawIndex_.size());
        drawIndex_.push_back(node);
        const int count = static_cast<int>(el->get_children_count());
        for (int i = count; i-- > 0;)
            stack.push_back({el->get_child(i).get(), depth + 1});
    }
    close(0);
    // The root and its direct children (html, head, body: the canvas background) are always walked.
    if (!drawIndex_.empty()) {
        drawIndex_[0].keep = true;
        for (std::size_t c = 1; c < drawIndex_.size(); c = static_cast<std::size_t>(drawIndex_[c].end))
            drawIndex_[c].keep = true;
    }
}

namespace {

// Walks the elements under `root` in document order, without recursion (pages are deep);
// `visit(element)` returns whether to walk into the element's children.
template <typename Visit>
void walkElements(litehtml::element* root, Visit&& visit)
{
    std::vector<litehtml::element*> stack{root};
    while (!stack.empty()) {
        litehtml::element* el = stack.back();
        stack.pop_back();
        if (!el || !visit(el))
            continue;
        for (int i = static_cast<int>(el->get_children_count()); i-- > 0;)
            stack.push_back(el->get_child(i).get());
    }
}

} // namespace

QStringList Page::undisplayedElements(const char* attribute) const
{
    QStringList found;
    if (!doc_)
        return found;
    walkElements(doc_->root().get(), [&](litehtml::element* el) {
        if (el->get_display() != litehtml::display_none)
            return true;
        if (const char* value = el->get_attr(attribute))
            found << QString::fromUtf8(value);
        return false;
    });
    return found;
}

// ------------------------------------------------------------------------------------- text

void Page::collectText()
{
    text_.clear();
    runs_.clear();
    keepWhole_.clear();
    imageBoxes_.clear();
    anchors_.clear();
    anchorElements_.clear();
    if (!doc_)
        return;
    // Runs of one block (paragraph, cell, list item) join with their spaces; a new block or a
    // <br> starts a new line.
    const litehtml::element* currentBlock = nullptr;
    const litehtml::element* lastParent = nullptr;
    const litehtml::element* lastParentBlock = nullptr;
    auto blockOf = [&](const litehtml::element* el) {
        const auto parent = el->parent();
        if (parent.get() == lastParent)
            return lastParentBlock;
        const litehtml::element* block = parent.get();
        while (block && block->get_display() == litehtml::display_inline && block->parent())
            block = block->parent().get();
        lastParent = parent.get();
        lastParentBlock = block;
        return block;
    };
    auto newLine = [&] {
        while (text_.endsWith(QLatin1Char(' ')))
            text_.chop(1);
        if (!text_.isEmpty() && !text_.endsWith(QLatin1Char('\n')))
            text_ += QLatin1Char('\n');
    };
    walkElements(doc_->root().get(), [&](litehtml::element* el) {
        if (el->get_display() == litehtml::display_none)
            return false;
        if (el->is_break()) {
            newLine();
            return false;
        }
        if (auto* text = dynamic_cast<litehtml::el_text*>(el)) {
            if (el->get_visibility() != litehtml::visibility_visible)
                return false;
            litehtml::tstring s;
            text->get_text(s);
            QString t = QString::fromUtf8(s.c_str(), static_cast<qsizetype>(s.size()));
            const QRect box = toRect(el->get_placement());
            const litehtml::element* block = blockOf(el);
            if (block != currentBlock) {
                newLine();
                currentBlock = block;
            }
            t.replace(QChar(0xA0), QLatin1Char(' '));
            if (t.trimmed().isEmpty()) {
                if (t.contains(QLatin1Char('\n'))) {
                    newLine();
                    return false;
                }
                if (text_.isEmpty() || text_.endsWith(QLatin1Char(' ')) || text_.endsWith(QLatin1Char('\n')))
                    return false;
                t = QStringLiteral(" ");
            }
            runs_.push_back(Run{el, box, text_.size(), t.size()});
            text_ += t;
            return false;
        }
        const char* id = el->get_attr("id");
        const char* nameAttr = isElement(el, "a") ? el->get_attr("name") : nullptr;
        for (const char* a : {id, nameAttr}) {
            if (a && *a) {
                const QString key = QString::fromUtf8(a);
                if (!anchors_.contains(key)) {
                    anchors_.insert(key, static_cast<int>(runs_.size()));
                    anchorElements_.insert(key, el);
                }
            }
        }
        if (dynamic_cast<litehtml::el_image*>(el)) {
            const QRect box = toRect(el->get_placement());
            imageBoxes_.push_back(ImageBox{el, box});
            keepWhole_.push_back(box);
        } else if (isElement(el, "tr")) {
            keepWhole_.push_back(toRect(el->get_placement()));
        }
        return true;
    });
    std::sort(keepWhole_.begin(), keepWhole_.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
}

qsizetype Page::indexAt(QPoint p) const
{
    if (runs_.isEmpty())
        return 0;
    // The run on the line under the point: nearest in x among those spanning y.
    const Run* best = nullptr;
    int bestDistance = INT_MAX;
    for (const Run& r : runs_) {
        if (p.y() < r.box.top() || p.y() > r.box.bottom())
            continue;
        const int d = p.x() < r.box.left() ? r.box.left() - p.x() : (p.x() > r.box.right() ? p.x() - r.box.right() : 0);
        if (d < bestDistance) {
            bestDistance = d;
            best = &r;
        }
    }
    if (!best) {
        // Between lines: the start of the first run below the point.
        for (const Run& r : runs_)
            if (r.box.top() > p.y())
                return r.start;
        return text_.size();
    }
    if (p.x() <= best->box.left())
        return best->start;
    if (p.x() >= best->box.right())
        return best->start + best->length;
    auto* font = reinterpret_cast<Font*>(best->element->get_font());
    const QString t = text_.mid(best->start, best->length);
    const qreal x = p.x() - best->box.left();
    for (qsizetype i = 1; i <= t.size(); ++i) {
        const qreal w = font ? font->metrics.horizontalAdvance(t.left(i)) : i * 8.0;
        const qreal prev = font ? font->metrics.horizontalAdvance(t.left(i - 1)) : (i - 1) * 8.0;
        if (x < (w + prev) / 2)
            return best->start + i - 1;
    }
    return best->start + t.size();
}

QVector<QRect> Page::rangeRects(qsizetype from, qsizetype to, const QRect& area) const
{
    QVector<QRect> out;
    if (to <= from)
        return out;
    // Runs are in text order: binary search for the first one reaching `from`.
    auto it = std::lower_bound(runs_.begin(), runs_.end(), from,
                               [](const Run& r, qsizetype pos) { return r.start + r.length <= pos; });
    for (; it != runs_.end() && it->start < to; ++it) {
        const Run& r = *it;
        if (!area.isNull() && !area.intersects(r.box.adjusted(0, 0, 1, 1)))
            continue;
        const qsizetype a = std::max(from, r.start) - r.start;
        const qsizetype b = std::min(to, r.start + r.length) - r.start;
        auto* font = reinterpret_cast<Font*>(r.element->get_font());
        const QString t = text_.mid(r.start, r.length);
        int x0 = r.box.left(), x1 = r.box.right() + 1;
        if (font) {
            if (a > 0)
                x0 = r.box.left() + qRound(font->metrics.horizontalAdvance(t.left(a)));
            if (b < t.size())
                x1 = r.box.left() + qRound(font->metrics.horizontalAdvance(t.left(b)));
        }
        out.push_back(QRect(QPoint(x0, r.box.top()), QPoint(std::max(x0, x1 - 1), r.box.bottom())));
    }
    return out;
}

Page::Hit Page::hitTest(QPoint p) const
{
    Hit hit;
    const litehtml::element* el = nullptr;
    for (const ImageBox& img : imageBoxes_) {
        if (img.box.contains(p)) {
            el = img.element;
            const char* usemap = img.element->get_attr("usemap");
            QString map = usemap ? QString::fromUtf8(usemap).trimmed().toLower() : QString();
            if (const auto mapped = html::decodeMappedImage(fromUtf8(img.element->get_attr("src"))))
                map = mapped->mapName;
            if (!map.isEmpty()) {
                if (map.startsWith(QLatin1Char('#')))
                    map.remove(0, 1);
                hit.usemap = map;
                hit.imageBox = img.box;
            }
        }
    }
    if (!el) {
        for (const Run& r : runs_) {
            if (r.box.contains(p)) {
                el = r.element;
                hit.overText = true;
                break;
            }
        }
    }
    for (auto e = el ? el->parent() : nullptr; e; e = e->parent()) {
        if (isElement(e.get(), "a")) {
            const char* href = e->get_attr("href");
            if (href) {
                hit.href = QString::fromUtf8(href);
                hit.target = fromUtf8(e->get_attr("target"));
                break;
            }
        }
    }
    return hit;
}

std::optional<int> Page::anchorTop(const QString& anchor) const
{
    const auto it = anchors_.constFind(anchor);
    if (it == anchors_.constEnd())
        return std::nullopt;
    const litehtml::element* el = anchorElements_.value(anchor);
    const QRect placement = el ? toRect(el->get_placement()) : QRect();
    if (placement.width() > 0 || placement.height() > 0)
        return placement.top();
    const int runIndex = it.value();
    if (runIndex >= 0 && runIndex < runs_.size())
        return runs_[runIndex].box.top();
    return height();
}

std::optional<std::pair<QString, int>> Page::anchorAbove(int y) const
{
    std::optional<std::pair<QString, int>> best;
    for (auto it = anchors_.constBegin(); it != anchors_.constEnd(); ++it) {
        const std::optional<int> top = anchorTop(it.key());
        if (top && *top <= y && (!best || *top > best->second))
            best = std::pair(it.key(), *top);
    }
    return best;
}

int Page::pageBreakBefore(int top, int limit) const
{
    // Lines first: a break inside a line moves up to the line's top.
    int y = limit;
    for (bool moved = true; moved;) {
        moved = false;
        for (const Run& r : runs_) {
            if (r.box.top() < y && r.box.bottom() >= y && r.box.top() > top) {
                y = r.box.top();
                moved = true;
            }
        }
        for (const QRect& box : keepWhole_) {
            if (box.top() >= y)
                break;
            if (box.bottom() >= y && box.top() > top && box.height() < limit - top) {
                y = box.top();
                moved = true;
            }
        }
    }
    return y > top ? y : limit;
}

QRect Page::elementBox(const QString& selector) const
{
    if (!doc_ || layoutWidth_ < 0)
        return QRect();
    const litehtml::element::ptr el = doc_->root()->select_one(selector.toStdString());
    return el ? toRect(el->get_placement()) : QRect();
}

QImage Page::imageForSource(const QString& src) const
{
    const auto name = sourceNames_.constFind(src);
    if (name == sourceNames_.constEnd())
        return QImage();
    return images_.value(*name);
}

// ------------------------------------------------------------------------------ container

litehtml::uint_ptr Page::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                     litehtml::font_style italic, unsigned int decoration, litehtml::font_metrics* fm)
{
    QFont f;
    const QByteArray faces(faceName ? faceName : "");
    auto families = familyLists_.constFind(faces);
    if (families == familyLists_.constEnd())
        families = familyLists_.insert(faces, fontFamilies(QString::fromUtf8(faces), settings_.fontName, missingFamilies_));
    f.setFamilies(*families);
    f.setPixelSize(std::clamp(size, 1, kMaxFontPixels));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    f.setItalic(italic == litehtml::fontStyleItalic);
    f.setUnderline(decoration & litehtml::font_decoration_underline);
    f.setStrikeOut(decoration & litehtml::font_decoration_linethrough);
    f.setOverline(decoration & litehtml::font_decoration_overline);
    f.setKerning(true);
    auto* font = new Font(f);
    // Whole pixels as browsers round them: ascent, descent and the face's line gap each rounded;
    // the normal line height holds all three.
    font->ascent = std::max(1, qRound(font->metrics.ascent()));
    font->descent = std::max(0, qRound(font->metrics.descent()));
    if (fm) {
        fm->ascent = font->ascent;
        fm->descent = font->descent;
        fm->height = font->ascent + font->descent + std::max(0, qRound(font->metrics.leading()));
        fm->x_height = qRound(font->metrics.xHeight());
        fm->draw_spaces = italic == litehtml::fontStyleItalic || decoration != 0;
    }
    return reinterpret_cast<litehtml::uint_ptr>(font);
}

void Page::delete_font(litehtml::uint_ptr hFont) { delete reinterpret_cast<Font*>(hFont); }

int Page::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont)
{
    auto* font = reinterpret_cast<Font*>(hFont);
    if (!font || !text)
        return 0;
    // Looked up by the UTF-8 bytes as given (no copy, no conversion); measured once per word.
    const QByteArray key = QByteArray::fromRawData(text, static_cast<qsizetype>(std::strlen(text)));
    auto it = font->widths.constFind(key);
    if (it != font->widths.constEnd())
        return *it;
    const int w = qCeil(font->metrics.horizontalAdvance(QString::fromUtf8(key)));
    if (font->widths.size() < 20000)
        font->widths.insert(QByteArray(key.constData(), key.size()), w);
    return w;
}

void Page::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                     litehtml::web_color color, const litehtml::position& pos)
{
    auto* p = reinterpret_cast<QPainter*>(hdc);
    auto* font = reinterpret_cast<Font*>(hFont);
    if (!p || !font || !text)
        return;
    p->setFont(font->font);
    p->setPen(toColor(color));
    p->drawText(QPointF(pos.x, pos.bottom() - font->descent), QString::fromUtf8(text));
}

int Page::pt_to_px(int pt) const { return qRound(pt * 96.0 / 72.0); }

int Page::get_default_font_size() const { return pt_to_px(std::clamp(settings_.fontSize, 1, 400)); }

const litehtml::tchar_t* Page::get_default_font_name() const { return defaultFontName_.constData(); }

void Page::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker)
{
    auto* p = reinterpret_cast<QPainter*>(hdc);
    if (!p)
        return;
    const QRect r = toRect(marker.pos);
    if (!marker.image.empty()) {
        if (const QImage* img = image(resolve(marker.image.c_str(), marker.baseurl))) {
            p->drawImage(QPoint(r.x(), r.y()), *img);
            return;
        }
    }
    p->setRenderHint(QPainter::Antialiasing, true);
    const QColor c = toColor(marker.color);
    switch (marker.marker_type) {
    case litehtml::list_style_type_circle:
        p->setPen(QPen(c, 1));
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    case litehtml::list_style_type_disc:
        p->setPen(Qt::NoPen);
        p->setBrush(c);
        p->drawEllipse(r);
        break;
    case litehtml::list_style_type_square:
        p->fillRect(r, c);
        break;
    default:
        break; // numbered markers come as text
    }
    p->setRenderHint(QPainter::Antialiasing, false);
}

QString Page::resolve(const char* src, const char* baseurl) const
{
    const QString base = baseurl && *baseurl ? QString::fromUtf8(baseurl) : baseUrl_;
    QString name = html::resolveName(base, QString::fromUtf8(src));
    // A query on a local name ("theme.css?2022.1") only defeats web caches: the member is the name.
    if (!html::isExternalName(name)) {
        const qsizetype query = name.indexOf(QLatin1Char('?'));
        if (query >= 0)
            name.truncate(query);
    }
    return name;
}

const QImage* Page::image(const QString& name) const
{
    const auto it = images_.constFind(name);
    return it == images_.constEnd() || it->isNull() ? nullptr : &*it;
}

void Page::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool)
{
    if (!src || !*src)
        return;
    const QString written = QString::fromUtf8(src);
    QString name;
    QImage picture;
    if (written.startsWith(QLatin1String(kInlineSvgPrefix))) {
        name = written;
        if (!images_.contains(name))
            picture = decodePicture(inlinePictures_.value(written));
    } else {
        QString source = written;
        if (const auto mapped = html::decodeMappedImage(written))
            source = mapped->src;
        name = resolve(source.toUtf8().constData(), baseurl);
        if (!images_.contains(name) && host_.fetchImage)
            picture = host_.fetchImage(name);
    }
    sourceNames_.insert(written, name);
    if (!images_.contains(name))
        images_.insert(name, picture);
}

void Page::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz)
{
    sz.width = sz.height = 0;
    if (!src)
        return;
    const QString written = QString::fromUtf8(src);
    auto name = sourceNames_.constFind(written);
    QString resolved;
    if (name != sourceNames_.constEnd()) {
        resolved = *name;
    } else {
        load_image(src, baseurl, false);
        resolved = sourceNames_.value(written);
    }
    if (const QImage* img = image(resolved)) {
        sz.width = img->width();
        sz.height = img->height();
    }
}

void Page::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg)
{
    auto* p = reinterpret_cast<QPainter*>(hdc);
    if (!p || skipBackground_)
        return;
    const QRect clip = toRect(bg.clip_box);
    const bool rounded = hasRadius(bg.border_radius);
    QPainterPath path;
    if (rounded)
        path = roundedPath(QRectF(clip), bg.border_radius);
    if (bg.color.alpha > 0) {
        if (bg.is_root) {
            p->fillRect(p->clipBoundingRect().isEmpty() ? clip : p->clipBoundingRect().toAlignedRect(), toColor(bg.color));
        } else if (rounded) {
            p->setRenderHint(QPainter::Antialiasing, true);
            p->fillPath(path, toColor(bg.color));
            p->setRenderHint(QPainter::Antialiasing, false);
        } else {
            p->fillRect(clip, toColor(bg.color));
        }
    }
    if (bg.image.empty())
        return;
    QString name;
    const QString written = QString::fromUtf8(bg.image.c_str());
    if (auto it = sourceNames_.constFind(written); it != sourceNames_.constEnd())
        name = *it;
    else
        name = resolve(bg.image.c_str(), bg.baseurl.c_str());
    const QImage* img = image(name);
    if (!img)
        return;
    QSize size(bg.image_size.width, bg.image_size.height);
    if (size.width() <= 0 || size.height() <= 0)
        size = img->size();
    if (size.width() <= 0 || size.height() <= 0)
        return;
    p->save();
    if (rounded)
        p->setClipPath(path, Qt::IntersectClip);
    else
        p->setClipRect(clip, Qt::IntersectClip);
    const QRect target(bg.position_x, bg.position_y, size.width(), size.height());
    const bool scaled = size != img->size();
    const QImage* drawn = img;
    QImage scaledImage;
    switch (bg.repeat) {
    case litehtml::background_repeat_no_repeat:
        p->drawImage(target, *img);
        break;
    default: {
        if (scaled && qint64(size.width()) * size.height() <= kMaxPicturePixels) {
            scaledImage = img->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            drawn = &scaledImage;
        }
        QRect area = clip;
        if (bg.repeat == litehtml::background_repeat_repeat_x)
            area = QRect(clip.left(), target.top(), clip.width(), size.height()).intersected(clip);
        else if (bg.repeat == litehtml::background_repeat_repeat_y)
            area = QRect(target.left(), clip.top(), size.width(), clip.height()).intersected(clip);
        if (!area.isEmpty() && drawn->width() > 0 && drawn->height() > 0) {
            // Tile offset so that a tile starts at the position.
            const int ox = ((area.left() - target.left()) % drawn->width() + drawn->width()) % drawn->width();
            const int oy = ((area.top() - target.top()) % drawn->height() + drawn->height()) % drawn->height();
            p->drawTiledPixmap(area, QPixmap::fromImage(*drawn), QPoint(ox, oy));
        }
        break;
    }
    }
    p->restore();
}

void Page::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                        bool)
{
    auto* p = reinterpret_cast<QPainter*>(hdc);
    if (!p)
        return;
    const QRectF r = QRectF(toRect(draw_pos));
    auto visible = [](const litehtml::border& b) {
        return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden;
    };
    const litehtml::border& l = borders.left;
    const litehtml::border& t = borders.top;
    const litehtml::border& rt = borders.right;
    const litehtml::border& b = borders.bottom;
    // One stroke around the box when all sides are alike and the corners are round.
    if (hasRadius(borders.radius) && visible(t) && l.width == t.width && rt.width == t.width && b.width == t.width
        && sameColor(l.color, t.color) && sameColor(rt.color, t.color) && sameColor(b.color, t.color)) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        QPen pen(toColor(t.color), t.width);
        if (t.style == litehtml::border_style_dashed)
            pen.setStyle(Qt::DashLine);
        else if (t.style == litehtml::border_style_dotted)
            pen.setStyle(Qt::DotLine);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        const qreal half = t.width / 2.0;
        p->drawPath(roundedPath(r.adjusted(half, half, -half, -half), borders.radius));
        p->restore();
        return;
    }
    auto shade = [](const litehtml::border& side, bool topLeft) {
        QColor c = toColor(side.color);
        if (side.style == litehtml::border_style_inset || side.style == litehtml::border_style_groove)
            c = topLeft ? c.darker(150) : c.lighter(130);
        else if (side.style == litehtml::border_style_outset || side.style == litehtml::border_style_ridge)
            c = topLeft ? c.lighter(130) : c.darker(150);
        return c;
    };
    auto side = [&](const litehtml::border& s, const QPolygonF& poly, bool topLeft, QLineF line) {
        if (!visible(s))
            return;
        const QColor c = shade(s, topLeft);
        if (s.style == litehtml::border_style_dotted || s.style == litehtml::border_style_dashed) {
            QPen pen(c, s.width, s.style == litehtml::border_style_dotted ? Qt::DotLine : Qt::DashLine);
            pen.setCapStyle(Qt::FlatCap);
            p->setPen(pen);
            p->drawLine(line);
            return;
        }
        if (s.style == litehtml::border_style_double && s.width >= 3) {
            // Two thin lines with a gap: draw the outer and inner thirds.
            p->setPen(Qt::NoPen);
            p->setBrush(c);
            p->drawPolygon(poly);
            return;
        }
        p->setPen(Qt::NoPen);
        p->setBrush(c);
        p->drawPolygon(poly);
    };
    p->save();
    const qreal x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
    side(t, QPolygonF({{x0, y0}, {x1, y0}, {x1 - rt.width, y0 + t.width}, {x0 + l.width, y0 + t.width}}), true,
         QLineF(x0, y0 + t.width / 2.0, x1, y0 + t.width / 2.0));
    side(b, QPolygonF({{x0, y1}, {x1, y1}, {x1 - rt.width, y1 - b.width}, {x0 + l.width, y1 - b.width}}), false,
         QLineF(x0, y1 - b.width / 2.0, x1, y1 - b.width / 2.0));
    side(l, QPolygonF({{x0, y0}, {x0 + l.width, y0 + t.width}, {x0 + l.width, y1 - b.width}, {x0, y1}}), true,
         QLineF(x0 + l.width / 2.0, y0, x0 + l.width / 2.0, y1));
    side(rt, QPolygonF({{x1, y0}, {x1 - rt.width, y0 + t.width}, {x1 - rt.width, y1 - b.width}, {x1, y1}}), false,
         QLineF(x1 - rt.width / 2.0, y0, x1 - rt.width / 2.0, y1));
    p->restore();
}

void Page::set_caption(const litehtml::tchar_t*) {}

void Page::set_base_url(const litehtml::tchar_t* base_url)
{
    if (base_url && *base_url)
        baseUrl_ = html::resolveName(name_, QString::fromUtf8(base_url));
}

void Page::link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) {}

void Page::on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) {}

void Page::set_cursor(const litehtml::tchar_t*) {}

void Page::transform_text(litehtml::tstring& text, litehtml::text_transform tt)
{
    QString t = QString::fromUtf8(text.c_str());
    switch (tt) {
    case litehtml::text_transform_uppercase:
        t = t.toUpper();
        break;
    case litehtml::text_transform_lowercase:
        t = t.toLower();
        break;
    case litehtml::text_transform_capitalize:
        if (!t.isEmpty())
            t[0] = t[0].toUpper();
        break;
    default:
        return;
    }
    text = t.toUtf8().toStdString();
}

void Page::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl)
{
    text.clear();
    const QString name = resolve(url.c_str(), baseurl.c_str());
    // Each sheet once per page, and a bounded number in all: @import loops end here.
    if (importedSheets_.contains(name) || ++importCount_ > kMaxImportedSheets || !host_.fetchStyleSheet)
        return;
    importedSheets_.insert(name);
    const std::optional<QByteArray> data = host_.fetchStyleSheet(html::splitAnchor(name).first);
    if (!data)
        return;
    const QString sheet = adaptedStyleSheet(*data);
    collectMediaWidths(sheet, mediaWidths_);
    text = pruneStyleSheet(sheet, documentNames_).toUtf8().toStdString();
    baseurl = name.toUtf8().toStdString();
}

void Page::set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radii, bool, bool)
{
    if (!painter_)
        return;
    painter_->save();
    ++clipDepth_;
    if (hasRadius(radii))
        painter_->setClipPath(roundedPath(QRectF(toRect(pos)), radii), Qt::IntersectClip);
    else
        painter_->setClipRect(toRect(pos), Qt::IntersectClip);
}

void Page::del_clip()
{
    if (!painter_ || clipDepth_ == 0)
        return;
    painter_->restore();
    --clipDepth_;
}

void Page::get_client_rect(litehtml::position& client) const
{
    client = litehtml::position(0, 0, mediaWidth(), std::max(settings_.viewportHeight, 1));
}

std::shared_ptr<litehtml::element> Page::create_element(const litehtml::tchar_t* tag_name,
                                                        const litehtml::string_map& attributes,
                                                        const std::shared_ptr<litehtml::document>& doc)
{
    if (!tag_name)
        return nullptr;
    if (std::strcmp(tag_name, "qlctl-input") == 0 || std::strcmp(tag_name, "qlctl-select") == 0
        || std::strcmp(tag_name, "qlctl-textarea") == 0) {
        const auto classes = attributes.find("class");
        const bool tick = classes != attributes.end() && hasClass(classes->second, "qlctl-check")
            && hasClass(classes->second, "qlctl-checked");
        const bool button = classes != attributes.end() && hasClass(classes->second, "qlctl-button");
        return std::make_shared<ControlElement>(doc, tick, button);
    }
    if (std::strcmp(tag_name, "html") == 0)
        return std::make_shared<RootElement>(doc, &skipBackground_);
    return nullptr;
}

void Page::get_media_features(litehtml::media_features& media) const
{
    media.type = settings_.print ? litehtml::media_type_print : litehtml::media_type_screen;
    media.width = mediaWidth();
    media.height = std::max(settings_.viewportHeight, 1);
    media.device_width = media.width;
    media.device_height = media.height;
    media.color = 8;
    media.color_index = 256;
    media.monochrome = 0;
    media.resolution = 96;
}

void Page::get_language(litehtml::tstring& language, litehtml::tstring& culture) const
{
    language = "en";
    culture.clear();
}

} // namespace ql::render
