/*
 * Builds the three history buttons with one helper and routes each click to the matching callback.
 * Callbacks are read from m_actions when a button is clicked, so setActions may be called, or
 * called again, after construction.
 */
#include "home/view/TovanHistoryControls.h"

#include "home/view/HeaderSymbolButton.h"

#include <QHBoxLayout>

namespace tovan {

TovanHistoryControls::TovanHistoryControls(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The action is passed as a pointer to a member of Actions, not as a function: at this point
    // m_actions is still empty, and a copy taken now would stay empty.
    auto make = [&](const QString& label, const QString& symbol, Qt::Key key, std::function<void()> Actions::*action) {
        auto* button = new HeaderSymbolButton(symbol, QSize(26, 28), 15, HeaderSymbolButton::Ink::primaryDimmed, this);
        button->setAccessibleName(label);
        button->setToolTip(label);
        button->setWindowShortcut(QKeySequence(Qt::CTRL | key));
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            if (const auto& fn = m_actions.*action)
                fn();
        });
        row->addWidget(button);
        return button;
    };
    m_back = make(QStringLiteral("Back"), QStringLiteral("chevron.left"), Qt::Key_BracketLeft, &Actions::goBack);
    m_forward = make(QStringLiteral("Forward"), QStringLiteral("chevron.right"), Qt::Key_BracketRight, &Actions::goForward);
    m_refresh = make(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), Qt::Key_R, &Actions::refresh);
    // Back and Forward start disabled until the owner reports a history; Refresh is not touched by
    // setHistory.
    setHistory(false, false);
}

void TovanHistoryControls::setHistory(bool canGoBack, bool canGoForward)
{
    m_back->setEnabled(canGoBack);
    m_forward->setEnabled(canGoForward);
}

} // namespace tovan
