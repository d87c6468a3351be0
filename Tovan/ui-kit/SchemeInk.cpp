#include "ui-kit/SchemeInk.h"

#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QList>
#include <QPointer>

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

    explicit Follower(QWidget* widget) : QObject(widget), m_widget(widget)
    {
        setObjectName(QStringLiteral("schemeInkFollower"));
        widget->installEventFilter(this);
        // After the application's palette has reached every widget, so the scheme reads right.
        connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this, &Follower::apply);
    }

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

    void apply()
    {
        if (!m_widget || m_applying)
            return;
        m_applying = true;
        const ColorScheme scheme = colorSchemeOf(m_widget);
        QPalette p = m_widget->palette();
        for (const Ink& ink : std::as_const(m_inks))
            p.setColor(ink.role, TovanPalette::withAlphaScaled(TovanPalette::color(ink.color, scheme), ink.alphaFactor));
        if (p != m_widget->palette() || p.resolveMask() != m_widget->palette().resolveMask())
            m_widget->setPalette(p);
        m_applying = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::PaletteChange)
            apply();
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    QList<Ink> m_inks;
    bool m_applying = false;
};

} // namespace

void follow(QWidget* widget, QPalette::ColorRole role, SemanticColor color, double alphaFactor)
{
    if (!widget)
        return;
    QObject* found = widget->findChild<QObject*>(QStringLiteral("schemeInkFollower"), Qt::FindDirectChildrenOnly);
    auto* follower = found ? static_cast<Follower*>(found) : new Follower(widget);
    follower->set({role, color, alphaFactor});
}

} // namespace tovan::schemeInk
