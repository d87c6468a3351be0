#include "ui-kit/ContentUnavailableView.h"

#include "ui-kit/KeyboardFocusRing.h"

#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovan {

namespace {
constexpr int kSymbolSize = 44;

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}
} // namespace

ContentUnavailableView::ContentUnavailableView(const QString& title, const QString& symbolName,
                                               const QString& description, QWidget* parent)
    : QWidget(parent), m_symbolName(symbolName), m_symbol(new QLabel(this)), m_title(new QLabel(this)),
      m_description(new QLabel(this))
{
    m_symbol->setObjectName(QStringLiteral("symbol"));
    m_title->setObjectName(QStringLiteral("title"));
    m_description->setObjectName(QStringLiteral("description"));
    for (QLabel* label : {m_title, m_description}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    m_symbol->setAlignment(Qt::AlignCenter);
    m_title->setText(title);
    m_description->setText(description);
    m_title->setFont(TovanFonts::font(TextStyle::title2, FontWeight::bold));
    m_description->setFont(TovanFonts::font(TextStyle::body));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Centred in whatever room the view is given.
    layout->addStretch(1);
    layout->addWidget(m_symbol);
    layout->addSpacing(14);
    layout->addWidget(m_title);
    layout->addSpacing(6);
    layout->addWidget(m_description);
    m_action = new QPushButton(this);
    m_action->setObjectName(QStringLiteral("action"));
    m_action->setDefault(true);
    m_action->hide();
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_actionCallback)
            m_actionCallback();
    });
    m_secondary = new QPushButton(this);
    m_secondary->setObjectName(QStringLiteral("secondaryAction"));
    m_secondary->hide();
    connect(m_secondary, &QPushButton::clicked, this, [this] {
        if (m_secondaryCallback)
            m_secondaryCallback();
    });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_action);
    buttons->addWidget(m_secondary);
    buttons->addStretch(1);
    layout->addSpacing(14);
    layout->addLayout(buttons);
    layout->addStretch(1);
    refreshLook();
    connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this, [this] { refreshLook(); });
}

QString ContentUnavailableView::title() const
{
    return m_title->text();
}

QString ContentUnavailableView::description() const
{
    return m_description->text();
}

void ContentUnavailableView::setTitle(const QString& title)
{
    m_title->setText(title);
    tell();
}

void ContentUnavailableView::setSymbolName(const QString& symbolName)
{
    if (symbolName == m_symbolName)
        return;
    m_symbolName = symbolName;
    refreshLook();
}

void ContentUnavailableView::setDescription(const QString& description)
{
    m_description->setText(description);
    tell();
}

void ContentUnavailableView::setToldWhenShown(bool told)
{
    m_toldWhenShown = told;
    tell();
}

QString ContentUnavailableView::toldText() const
{
    const QString description = m_description->text();
    return description.isEmpty() ? m_title->text() : m_title->text() + QStringLiteral(". ") + description;
}

void ContentUnavailableView::tellAgain()
{
    m_told.clear();
    tell();
}

void ContentUnavailableView::tell()
{
    if (!m_toldWhenShown || m_tellPending)
        return;
    // On the next turn: a title and a description set one after the other are told as one.
    m_tellPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_tellPending = false;
            if (!isVisible())
                return;
            const QString text = toldText();
            if (text == m_told)
                return;
            m_told = text;
            TovanAnnouncer::shared().announce(this, text);
        },
        Qt::QueuedConnection);
}

void ContentUnavailableView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    tell();
    if (!m_focusLeft || event->spontaneous())
        return;
    // Shown again (a retry that failed again): the keyboard comes back to the button it left, unless
    // the learner has moved it on meanwhile. Once the view's children are shown.
    m_focusLeft = false;
    QTimer::singleShot(0, this, [this, wentTo = m_focusWentTo] {
        QWidget* now = window()->focusWidget();
        if (!isVisible() || !m_action->isVisible() || !m_action->isEnabled() || (now && now != wentTo && now != m_action && now->isVisible()))
            return;
        // With the ring when the last press was a key.
        KeyboardFocusRing::giveFocusAsLastPressed(m_action);
    });
}

void ContentUnavailableView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A window minimised and brought back shows the same view: only a view hidden in its window
    // appears anew.
    if (event->spontaneous())
        return;
    m_told.clear();
    // Its button had the keyboard (Try Again pressed, the screen loading again): where Qt hands it
    // on is read once the hide is over.
    if (m_action->isVisible() && window()->focusWidget() == m_action) {
        m_focusLeft = true;
        m_focusWentTo = nullptr;
        QTimer::singleShot(0, this, [this] { m_focusWentTo = window()->focusWidget(); });
    }
}

void ContentUnavailableView::setAction(const QString& title, std::function<void()> action)
{
    m_action->setText(title);
    m_actionCallback = std::move(action);
    m_action->setVisible(!title.isEmpty());
    // Focus given to the view is on its button, where Space and Return press it and the ring shows.
    setFocusProxy(title.isEmpty() ? nullptr : m_action);
}

void ContentUnavailableView::setSecondaryAction(const QString& title, std::function<void()> action)
{
    m_secondary->setText(title);
    m_secondaryCallback = std::move(action);
    m_secondary->setVisible(!title.isEmpty());
}

void ContentUnavailableView::keyPressEvent(QKeyEvent* event)
{
    // Return is the default action wherever focus sits inside the view.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_action->isVisible()
        && m_action->isEnabled()) {
        m_action->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ContentUnavailableView::changeEvent(QEvent* event)
{
    // Inside a window the application's palette arrives as a change of the inherited one.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        refreshLook();
    QWidget::changeEvent(event);
}

void ContentUnavailableView::refreshLook()
{
    m_symbol->setPixmap(TovanSymbols::pixmap(m_symbolName, TovanPalette::secondaryLabel(), kSymbolSize));
    setTextColor(m_title, TovanPalette::label());
    setTextColor(m_description, TovanPalette::secondaryLabel());
}

} // namespace tovan
