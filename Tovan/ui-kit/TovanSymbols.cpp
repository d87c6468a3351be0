/*
 * Turns symbol names into tinted images of bundled SVG icons. A name is looked up in one table,
 * resourcePath() builds the file's path from the entry and the weight, and rendererFor() parses
 * that file once and keeps the renderer. render() is the common path to pixels: it draws the shape
 * at an exact pixel size and then floods it with the wanted colour. pixmap(), paint() and the icon
 * engine differ only in how they arrive at that size. Coloured images are not kept, so each
 * request draws again.
 */
#include "ui-kit/TovanSymbols.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QLoggingCategory>
#include <QPainter>
#include <QSvgRenderer>
#include <memory>

Q_LOGGING_CATEGORY(lcSymbols, "Tovan.Symbols")

namespace tovan {

namespace {

// Both strings are literals in the table below, so pointers to entries stay valid for the whole
// run.
struct SymbolEntry {
    const char* name;
    const char* icon;
};

// Symbol name → Phosphor icon. The weight follows the name (".fill" → fill).
constexpr SymbolEntry kSymbols[] = {
    {"arrow.clockwise", "arrow-clockwise"},
    {"arrow.counterclockwise", "arrow-counter-clockwise"},
    {"arrow.counterclockwise.circle.fill", "arrow-counter-clockwise"},
    {"arrow.down", "arrow-down"},
    {"arrow.down.right.and.arrow.up.left", "arrows-in-simple"},
    {"arrow.down.to.line", "arrow-line-down"},
    {"arrow.left", "arrow-left"},
    {"arrow.right", "arrow-right"},
    {"arrow.triangle.2.circlepath", "arrows-clockwise"},
    {"arrow.triangle.branch", "arrows-split"},
    {"arrow.turn.down.right", "arrow-elbow-down-right"},
    {"arrow.turn.up.right", "arrow-bend-up-right"},
    {"arrow.up", "arrow-up"},
    {"arrow.up.arrow.down", "arrows-down-up"},
    {"arrow.up.forward", "arrow-up-right"},
    {"arrow.up.left", "arrow-up-left"},
    {"arrow.up.left.and.arrow.down.right", "arrows-out-simple"},
    {"arrow.up.right", "arrow-up-right"},
    {"arrow.up.right.square", "arrow-square-out"},
    {"book", "book-open"},
    {"book.closed", "book"},
    {"book.fill", "book"},
    {"books.vertical", "books"},
    {"calendar", "calendar-blank"},
    {"camera", "camera"},
    {"captions.bubble", "closed-captioning"},
    {"chart.bar", "chart-bar"},
    {"checklist", "list-checks"},
    {"checkmark", "check"},
    {"checkmark.circle", "check-circle"},
    {"checkmark.circle.fill", "check-circle"},
    {"checkmark.shield", "shield-check"},
    {"checkmark.square.fill", "check-square"},
    {"chevron.down", "caret-down"},
    {"chevron.left", "caret-left"},
    {"chevron.left.forwardslash.chevron.right", "code"},
    {"chevron.right", "caret-right"},
    {"chevron.up", "caret-up"},
    {"circle", "circle"},
    {"circle.fill", "circle"},
    {"circle.lefthalf.filled", "circle-half"},
    {"clock", "clock"},
    {"clock.arrow.circlepath", "clock-counter-clockwise"},
    {"clock.badge.exclamationmark", "clock-countdown"},
    {"cloud", "cloud"},
    {"doc", "file"},
    {"doc.badge.arrow.up", "file-arrow-up"},
    {"doc.badge.ellipsis", "file-dashed"},
    {"doc.on.doc.fill", "copy"},
    {"doc.plaintext", "file-text"},
    {"doc.richtext", "article"},
    {"doc.text", "file-text"},
    {"doc.text.magnifyingglass", "file-magnifying-glass"},
    {"dollarsign.circle", "currency-circle-dollar"},
    {"ellipsis", "dots-three"},
    {"ellipsis.circle", "dots-three-circle"},
    {"exclamationmark.circle", "warning-circle"},
    {"exclamationmark.circle.fill", "warning-circle"},
    {"exclamationmark.triangle", "warning"},
    {"exclamationmark.triangle.fill", "warning"},
    {"folder", "folder"},
    {"folder.badge.plus", "folder-plus"},
    {"forward", "skip-forward"},
    {"forward.circle.fill", "fast-forward-circle"},
    {"gear.badge.xmark", "gear-six"},
    {"gearshape", "gear"},
    {"globe", "globe"},
    {"graduationcap.fill", "graduation-cap"},
    {"hammer", "hammer"},
    {"highlighter", "highlighter"},
    {"house", "house"},
    {"info.circle", "info"},
    {"internaldrive", "hard-drive"},
    {"leaf", "leaf"},
    {"leaf.fill", "leaf"},
    {"lightbulb", "lightbulb"},
    {"link", "link"},
    {"link.badge.plus", "link-simple"},
    {"location", "navigation-arrow"},
    {"lock.shield", "lock-key"},
    {"magnifyingglass", "magnifying-glass"},
    {"message", "chat"},
    {"minus", "minus"},
    {"minus.magnifyingglass", "magnifying-glass-minus"},
    {"minus.square.fill", "minus-square"},
    {"moon", "moon"},
    {"number", "hash"},
    {"note.text", "note"},
    {"paperclip", "paperclip"},
    {"person.crop.circle", "user-circle"},
    {"person.crop.circle.badge.checkmark", "user-circle-check"},
    {"photo", "image"},
    {"play.fill", "play"},
    {"play.rectangle", "monitor-play"},
    {"plus", "plus"},
    {"plus.bubble", "chat-circle-dots"},
    {"plus.circle", "plus-circle"},
    {"plus.magnifyingglass", "magnifying-glass-plus"},
    {"point.3.connected.trianglepath.dotted", "graph"},
    {"questionmark.bubble", "question"},
    {"quote.opening", "quotes"},
    {"rectangle.3.group", "rows"},
    {"rectangle.leadinghalf.inset.filled", "sidebar-simple"},
    {"rectangle.lefthalf.inset.filled", "sidebar"},
    {"rectangle.on.rectangle.angled", "presentation"},
    {"rectangle.on.rectangle.slash", "selection-slash"},
    {"rectangle.portrait.and.arrow.right", "sign-out"},
    {"rectangle.stack", "stack"},
    {"rectangle.stack.badge.plus", "stack-plus"},
    {"rotate.left", "arrow-arc-left"},
    {"scope", "crosshair"},
    {"slider.horizontal.3", "sliders-horizontal"},
    {"sparkle.magnifyingglass", "list-magnifying-glass"},
    {"sparkles", "sparkle"},
    {"square", "square"},
    {"square.3.layers.3d", "stack-simple"},
    {"square.and.arrow.down", "tray-arrow-down"},
    {"square.and.arrow.up", "export"},
    {"square.and.pencil", "note-pencil"},
    {"square.grid.2x2", "grid-four"},
    {"square.grid.2x2.fill", "grid-four"},
    {"square.on.square", "copy"},
    {"sun.max", "sun"},
    {"text.bubble", "chat-text"},
    {"text.document", "file-text"},
    {"text.magnifyingglass", "text-aa"},
    {"text.word.spacing", "text-columns"},
    {"timer", "timer"},
    {"trash", "trash"},
    {"trash.slash", "trash-simple"},
    {"wand.and.stars", "magic-wand"},
    {"wifi.exclamationmark", "wifi-x"},
    {"wifi.slash", "wifi-slash"},
    {"xmark", "x"},
    {"xmark.circle.fill", "x-circle"},
};

// Scans the table for an exact match and returns null if there is none. The suffix is part of the
// name: "moon" is listed but "moon.fill" is not, so the latter is unknown rather than a filled
// moon. A filled variant needs a row of its own.
const SymbolEntry* find(const QString& name)
{
    const QByteArray key = name.toLatin1();
    for (const SymbolEntry& e : kSymbols) {
        if (key == e.name)
            return &e;
    }
    return nullptr;
}

// Renderers are kept per icon; the files use currentColor, which is replaced by black so that the
// tint can be applied with SourceIn whatever the renderer makes of currentColor.
QSvgRenderer* rendererFor(const QString& name)
{
    // Keyed by symbol name rather than by file, so "doc.text" and "doc.plaintext" each get a
    // renderer although both lead to file-text. Entries are never removed, which is what keeps the
    // returned raw pointers valid.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    if (auto it = cache.constFind(name); it != cache.constEnd())
        return it->get();
    const QString path = TovanSymbols::resourcePath(name);
    // Failures here and below are not stored: a name that cannot be resolved is tried again, and
    // logged again, on every request.
    if (path.isEmpty()) {
        qCWarning(lcSymbols) << "unknown symbol" << name;
        return nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSymbols) << "missing icon resource" << path;
        return nullptr;
    }
    QByteArray svg = file.readAll();
    // Has to happen before parsing, since the renderer is built from these bytes.
    svg.replace("currentColor", "#000000");
    auto renderer = std::make_shared<QSvgRenderer>(svg);
    if (!renderer->isValid()) {
        qCWarning(lcSymbols) << "unreadable icon resource" << path;
        return nullptr;
    }
    cache.insert(name, renderer);
    return renderer.get();
}

// Draws the symbol centred in an image of exactly this many device pixels. The result is null for
// an unknown or unreadable symbol and for an empty size, and callers test for that.
QImage render(const QString& name, const QColor& color, QSize devicePixels)
{
    QSvgRenderer* renderer = rendererFor(name);
    if (!renderer || devicePixels.isEmpty())
        return {};
    QImage image(devicePixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the tint below relies on everything outside the
    // shape being transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(devicePixels.width(), devicePixels.height());
    // The icon keeps its square shape in an oblong image: 30 by 20 gives a side of 20, starting at
    // x = 5 and y = 0.
    const QRectF square((devicePixels.width() - side) / 2.0, (devicePixels.height() - side) / 2.0, side, side);
    renderer->render(&p, square);
    // SourceIn keeps the coverage already drawn and takes the colour from the fill, so soft edges
    // survive and a translucent colour scales them: half-covered pixels under a colour of alpha
    // 0.5 end at 0.25.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    // Painting must be over before the image is handed out.
    p.end();
    return image;
}

// Holds only the name and the colour and draws afresh for each size, so an icon stays sharp at any
// scale. The on/off state makes no difference to the result; of the modes, only the disabled one
// does.
class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QString name, QColor color) : m_name(std::move(name)), m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        TovanSymbols::paint(painter, rect, m_name, colorFor(mode));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        // The size is taken as device pixels here, and the pixmap keeps a ratio of 1.
        QPixmap pm = QPixmap::fromImage(render(m_name, colorFor(mode), size));
        return pm;
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pm = QPixmap::fromImage(render(m_name, colorFor(mode), size * scale));
        // Without the ratio the enlarged image would also be laid out larger: 16 by 16 at scale 2
        // is drawn as 32 by 32 pixels and still occupies 16 by 16.
        pm.setDevicePixelRatio(scale);
        Q_UNUSED(state);
        return pm;
    }

    QIconEngine* clone() const override { return new SymbolIconEngine(m_name, m_color); }
    QString key() const override { return QStringLiteral("TovanSymbol"); }

private:
    QColor colorFor(QIcon::Mode mode) const
    {
        if (mode != QIcon::Disabled)
            return m_color;
        QColor dimmed = m_color;
        // Scales the colour's own alpha instead of replacing it, so a colour that is already
        // translucent dims too: 1 becomes 0.35 and 0.5 becomes 0.175.
        dimmed.setAlphaF(m_color.alphaF() * 0.35f);
        return dimmed;
    }

    QString m_name;
    QColor m_color;
};

} // namespace

bool TovanSymbols::contains(const QString& name)
{
    return find(name) != nullptr;
}

QStringList TovanSymbols::names()
{
    // Names come in table order, outline and filled ones alike.
    QStringList list;
    for (const SymbolEntry& e : kSymbols)
        list.append(QString::fromLatin1(e.name));
    return list;
}

QString TovanSymbols::resourcePath(const QString& name)
{
    const SymbolEntry* e = find(name);
    if (!e)
        return {};
    // The weight depends on the symbol name, not on the icon: "book.closed" and "book.fill" both
    // map to book but lead to regular/book.svg and fill/book.svg. Only the exact ending counts, so
    // "circle.lefthalf.filled" takes the regular weight.
    const bool fill = name.endsWith(QLatin1String(".fill"));
    return QStringLiteral(":/icons/phosphor/%1/%2.svg")
        .arg(fill ? QStringLiteral("fill") : QStringLiteral("regular"), QString::fromLatin1(e->icon));
}

QPixmap TovanSymbols::pixmap(const QString& name, const QColor& color, int pixelSize, qreal devicePixelRatio)
{
    // Without an application object there is no ratio to ask for, so 1 is used.
    if (devicePixelRatio <= 0)
        devicePixelRatio = QGuiApplication::instance() ? qApp->devicePixelRatio() : 1.0;
    // Rounded up so that a fractional ratio does not lose detail: 15 at 1.25 is 18.75 and becomes
    // 19. A size of zero or less still gives one pixel.
    const int side = std::max(1, int(std::ceil(pixelSize * devicePixelRatio)));
    const QImage image = render(name, color, QSize(side, side));
    if (image.isNull())
        return {};
    QPixmap pm = QPixmap::fromImage(image);
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}

QIcon TovanSymbols::icon(const QString& name, const QColor& color)
{
    // Checked first so that an unknown name gives a null icon, which callers can test for, instead
    // of one that silently paints nothing. Only the table is consulted; the file is not opened
    // until the icon is drawn.
    if (!contains(name))
        return {};
    // QIcon takes ownership of the engine.
    return QIcon(new SymbolIconEngine(name, color));
}

void TovanSymbols::paint(QPainter* painter, const QRectF& rect, const QString& name, const QColor& color)
{
    if (!painter || rect.isEmpty())
        return;
    // Rendering at the device's own ratio keeps the symbol sharp on dense screens; a painter
    // without a device counts as 1.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const qreal side = std::min(rect.width(), rect.height());
    const QImage image = render(name, color, QSize(int(std::ceil(side * dpr)), int(std::ceil(side * dpr))));
    if (image.isNull())
        return;
    // The target is in the painter's units while the image is in device pixels, and drawImage()
    // fits one to the other. A rectangle 20 by 16 at ratio 1.5 gives a 24 pixel image drawn 16 by
    // 16, moved in by 2 on the left.
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter->drawImage(target, image);
}

} // namespace tovan
