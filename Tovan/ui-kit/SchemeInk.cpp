/*
 * Keeps palette roles and symbols of a widget in the colours of the scheme it is drawn in. The
 * public functions find or make one Follower per widget and hand it a role or a symbol; the
 * Follower stores the request and applies it at once. Afterwards the palette notifier's signal and
 * the widget's own PaletteChange events lead back to the same apply(), which reads the scheme anew
 * each time. The Follower is a child of its widget and is deleted with it.
 */
#include "ui-kit/SchemeInk.h"

#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QList>
#include <QPointer>

#include <optional>

namespace tovan::schemeInk {

namespace {

// Lives on the widget it colours; applies its roles when the scheme or the inherited palette
// changes (a move into a subtree drawn in the other scheme).
class Follower : public QObject {
public:
    struct Ink {
        QPalette::ColorRole role;
        SemanticColor color;
        double alphaFactor;
    };
    struct Symbol {
        QString name;
        SemanticColor color;
        double alphaFactor;
        int pixelSize; // 0 for a button's icon, which is drawn at the size asked for
    };

    explicit Follower(QWidget* widget) : QObject(widget), m_widget(widget)
    {
        setObjectName(QStringLiteral("schemeInkFollower"));
        widget->installEventFilter(this);
        // After the application's palette has reached every widget, so the scheme reads right.
        connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this, &Follower::apply);
    }

    // Keeps one entry per role: a known role is overwritten in place, so repeated calls do not
    // lengthen the list.
    void set(Ink ink)
    {
        for (Ink& known : m_inks)
            if (known.role == ink.role) {
                known = ink;
                apply();
                return;
            }
        m_inks.append(ink);
        apply();
    }

    void setSymbol(Symbol symbol)
    {
        m_symbol = std::move(symbol);
        // Forgets the scheme of the last drawing. Otherwise drawSymbol would take the new symbol
        // as already drawn whenever the scheme had not changed.
        m_drawnIn.reset();
        apply();
    }

    void apply()
    {
        // setPalette below sends a PaletteChange to the widget before it returns, and eventFilter
        // turns that into another apply(). The flag ends this inner call, which would otherwise
        // recurse.
        if (!m_widget || m_applying)
            return;
        m_applying = true;
        const ColorScheme scheme = colorSchemeOf(m_widget);
        if (!m_inks.isEmpty()) {
            QPalette p = m_widget->palette();
            for (const Ink& ink : std::as_const(m_inks))
                p.setColor(ink.role, TovanPalette::withAlphaScaled(TovanPalette::color(ink.color, scheme), ink.alphaFactor));
            // Comparing palettes looks at the colours but not at which roles were set explicitly.
            // The mask is compared too, so that a role whose colour happens to equal the inherited
            // one is still pinned to the widget; when both agree, no needless palette change is
            // sent.
            if (p != m_widget->palette() || p.resolveMask() != m_widget->palette().resolveMask())
                m_widget->setPalette(p);
        }
        drawSymbol(scheme);
        m_applying = false;
    }

    void drawSymbol(ColorScheme scheme)
    {
        // Palette changes can come often while the scheme stays the same, so the symbol is drawn
        // again only when the scheme differs from the one in m_drawnIn, which is empty before the
        // first drawing.
        if (!m_symbol || m_drawnIn == scheme)
            return;
        m_drawnIn = scheme;
        const QColor ink = TovanPalette::withAlphaScaled(TovanPalette::color(m_symbol->color, scheme), m_symbol->alphaFactor);
        if (auto* label = qobject_cast<QLabel*>(m_widget.data()))
            label->setPixmap(TovanSymbols::pixmap(m_symbol->name, ink, m_symbol->pixelSize));
        else if (auto* button = qobject_cast<QAbstractButton*>(m_widget.data()))
            button->setIcon(TovanSymbols::icon(m_symbol->name, ink));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returns false below in either case, so the widget still handles the event itself.
        if (watched == m_widget && event->type() == QEvent::PaletteChange)
            apply();
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    QList<Ink> m_inks;
    std::optional<Symbol> m_symbol;
    std::optional<ColorScheme> m_drawnIn;
    bool m_applying = false;
};

Follower* followerOf(QWidget* widget)
{
    QObject* found = widget->findChild<QObject*>(QStringLiteral("schemeInkFollower"), Qt::FindDirectChildrenOnly);
    // The cast is unchecked and rests on the object name alone: no other direct child of a
    // followed widget may carry this name.
    return found ? static_cast<Follower*>(found) : new Follower(widget);
}

} // namespace

void follow(QWidget* widget, QPalette::ColorRole role, SemanticColor color, double alphaFactor)
{
    if (!widget)
        return;
    followerOf(widget)->set({role, color, alphaFactor});
}

void followSymbol(QLabel* label, const QString& name, SemanticColor color, int pixelSize, double alphaFactor)
{
    if (label)
        followerOf(label)->setSymbol({name, color, alphaFactor, pixelSize});
}

void followSymbol(QAbstractButton* button, const QString& name, SemanticColor color, double alphaFactor)
{
    if (button)
        followerOf(button)->setSymbol({name, color, alphaFactor, 0});
}

} // namespace tovan::schemeInk
