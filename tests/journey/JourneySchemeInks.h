#pragma once

// What a change of scheme leaves behind: a widget whose palette was given a colour by hand keeps
// that colour when the application's palette changes, and a symbol drawn once into a pixmap keeps
// the colour it was drawn in; a colour of the old scheme that is no colour of the new one shows
// where a screen did not follow the change.

#include "SymbolInk.h"

#include "ui-kit/TovanPalette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace tovan::journey {

inline QString describedWidget(const QWidget* w)
{
    QString what = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        what += u'#' + w->objectName();
    if (const QVariant text = w->property("text"); text.isValid() && !text.toString().isEmpty())
        what += QStringLiteral(" \"%1\"").arg(text.toString().left(30));
    else if (!w->accessibleName().isEmpty())
        what += QStringLiteral(" \"%1\"").arg(w->accessibleName().left(30));
    if (const QWidget* parent = w->parentWidget())
        what += QStringLiteral(" in %1").arg(QString::fromLatin1(parent->metaObject()->className()));
    return what;
}

inline QStringList staleInks(QWidget* window, ColorScheme from, ColorScheme to)
{
    const auto rgb = [](const QColor& c) { return c.rgb() & 0xFFFFFFu; };
    constexpr int roleCount = int(SemanticColor::gray) + 1;
    QList<QRgb> oldOnly;
    QList<QRgb> current;
    for (int i = 0; i < roleCount; ++i)
        current << rgb(TovanPalette::color(SemanticColor(i), to));
    for (int i = 0; i < roleCount; ++i) {
        const QRgb old = rgb(TovanPalette::color(SemanticColor(i), from));
        if (!current.contains(old))
            oldOnly << old;
    }
    const auto oldScheme = [&](QRgb ink) {
        const auto near = [ink](QRgb c) {
            return std::abs(qRed(c) - qRed(ink)) <= 3 && std::abs(qGreen(c) - qGreen(ink)) <= 3
                   && std::abs(qBlue(c) - qBlue(ink)) <= 3;
        };
        return std::any_of(oldOnly.cbegin(), oldOnly.cend(), near) && std::none_of(current.cbegin(), current.cend(), near);
    };

    // The window and every window shown beside it (sheets, dialogs, popups).
    QList<QWidget*> widgets{window};
    widgets += window->findChildren<QWidget*>();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible())
            widgets << top << top->findChildren<QWidget*>();
    QStringList found;
    const QPalette::ColorRole roles[] = {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                         QPalette::PlaceholderText, QPalette::Window, QPalette::Base,
                                         QPalette::Button};
    for (QWidget* w : std::as_const(widgets)) {
        if (!w->isVisible())
            continue;
        const auto staleRoles = [&](const QPalette& p) {
            QList<int> stale;
            for (QPalette::ColorRole role : roles) {
                const QColor c = p.color(QPalette::Active, role);
                if (p.isBrushSet(QPalette::Active, role) && c.alpha() > 0 && oldOnly.contains(rgb(c)))
                    stale << int(role);
            }
            return stale;
        };
        if (w->testAttribute(Qt::WA_SetPalette) && !staleRoles(w->palette()).isEmpty()) {
            // A widget scrolled out of sight paints only once it shows: what counts is what it
            // paints with, and some choose their colour as they paint.
            (void)w->grab();
            for (int role : staleRoles(w->palette()))
                found << QStringLiteral("%1 role %2").arg(describedWidget(w)).arg(role);
        }
        std::optional<QRgb> ink;
        if (auto* label = qobject_cast<QLabel*>(w))
            ink = test::symbolInk(label->pixmap());
        else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->icon().isNull())
            ink = test::symbolInk(button->icon().pixmap(button->iconSize()));
        if (ink && oldScheme(*ink))
            found << describedWidget(w) + QStringLiteral(" symbol");
    }
    found.removeDuplicates();
    return found;
}

} // namespace tovan::journey
