/*
 * Shows a modal sheet that asks before a deletion and runs the caller's action when it is
 * confirmed. The constructor makes the whole content through build(); from then on the text of the
 * optional typed field decides, through confirmationAllowed(), whether the confirm button is
 * enabled. A click on that button and the Return key both lead to confirmStep(), which tests the
 * rule again before it acts. Cancel and close reject the dialog without running the action. The
 * buttons and the field's frame choose colours when they paint, while the labels and the sheet's
 * background keep those picked in build().
 */
#include "ui-kit/DestructiveDeleteConfirmationView.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovan {

namespace destructiveDeleteConfirmationDetail {

// Chooses a button's size and drawing; what a click does comes from the connections made in
// build().
enum class ButtonKind { close, cancel, confirm };

// The sheet's three buttons, drawn without platform chrome.
class SheetButton : public QAbstractButton {
public:
    SheetButton(ButtonKind kind, const QString& title, QWidget* parent) : QAbstractButton(parent), m_kind(kind)
    {
        setText(title);
        // Tab reaches the button but a click does not focus it, so the typed field keeps its focus
        // while a button is pressed.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        applyPointingHandCursor(this);
    }
    // The enabled state blocks clicks and m_allowed picks the colours, so both change together
    // here. Close and cancel keep the default, true.
    void setAllowed(bool allowed)
    {
        m_allowed = allowed;
        setEnabled(allowed);
        update();
    }
    QSize sizeHint() const override
    {
        if (m_kind == ButtonKind::close)
            return {30, 30};
        const double pad = m_kind == ButtonKind::cancel ? 17 : 19;
        // Measured with the font that paintEvent() uses, not the widget's own; the two must stay
        // the same or the label no longer fits. A "Cancel" 43.2 px wide gives 43.2 + 34 = 77.2,
        // rounded up to 78.
        const double w = QFontMetricsF(labelFont()).horizontalAdvance(text()) + 2 * pad;
        return {int(std::ceil(w)), 36};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(this);
        const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
        const QColor label = TovanPalette::color(SemanticColor::label, scheme);
        const QColor red = DestructiveDeleteConfirmationView::destructiveRed();
        const double pressed = isDown() ? 0.85 : 1.0;
        if (m_kind == ButtonKind::close) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(TovanPalette::withAlphaScaled(secondary, 0.09));
            painter.drawEllipse(QRectF(rect()));
            // The 8.5 px inset on each side of the 30 px circle leaves a 13 px symbol.
            TovanSymbols::paint(&painter, QRectF(rect()).adjusted(8.5, 8.5, -8.5, -8.5), QStringLiteral("xmark"), secondary);
            return;
        }
        const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()), 9);
        QColor fill;
        QColor ink;
        // Cancel is tested first because m_allowed matters to the confirm button alone: solid red
        // with white text when allowed, a faint red on red when not.
        if (m_kind == ButtonKind::cancel) {
            fill = TovanPalette::withAlphaScaled(secondary, 0.09);
            ink = TovanPalette::withAlphaScaled(label, 0.76);
        } else if (m_allowed) {
            fill = red;
            ink = Qt::white;
        } else {
            fill = TovanPalette::withAlpha(red, 0.12);
            ink = TovanPalette::withAlpha(red, 0.46);
        }
        // Set before the fill, the outline and the text, so a held button dims as a whole.
        painter.setOpacity(pressed);
        painter.fillPath(shape, fill);
        if (hasFocus())
            painter.strokePath(shape, QPen(TovanPalette::withAlpha(TovanPalette::color(SemanticColor::accent, scheme), 0.6), 2));
        painter.setFont(labelFont());
        painter.setPen(ink);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }

private:
    static QFont labelFont() { return TovanFonts::font(13, FontWeight::medium); }
    ButtonKind m_kind;
    bool m_allowed = true;
};

// The typed-confirmation field's rounded frame, outlined red while the field has focus.
class FieldFrame : public QWidget {
public:
    // Takes the field over as its child, so Qt deletes the field with the frame and m_field stays
    // valid for as long as the frame paints.
    FieldFrame(QLineEdit* field, QWidget* parent) : QWidget(parent), m_field(field)
    {
        setFixedHeight(40);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(11, 0, 11, 0);
        field->setParent(this);
        row->addWidget(field);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(this);
        const QColor red = DestructiveDeleteConfirmationView::destructiveRed();
        // Read afresh at each paint. The frame gets no event when the field's focus changes; the
        // sheet's eventFilter() asks for the repaint.
        const bool focused = m_field->hasFocus();
        // The 3 px left free on each side hold the focus glow, so the visible box is 34 px high in
        // a 40 px frame.
        const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
        if (focused)
            TovanShadow::paintRoundedRect(painter, box, 9, TovanPalette::withAlpha(red, 0.11), 3);
        const QPainterPath shape = kit::continuousRoundedRect(box, 9);
        painter.fillPath(shape, TovanPalette::color(SemanticColor::textBackground, scheme));
        if (focused)
            // Two whole points wide on the pixel grid: a thinner line smears into the colours beside it.
            painter.strokePath(shape, QPen(focusOutline(scheme), 2));
        else
            painter.strokePath(shape, QPen(TovanPalette::withAlphaScaled(
                                               TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.20),
                                           1));
    }

private:
    // The red of the focused outline, made to stand 3:1 against the sheet and the field it parts,
    // and against the grey line it takes the place of.
    static QColor focusOutline(ColorScheme scheme)
    {
        const QColor sheet = TovanPalette::color(SemanticColor::windowBackground, scheme);
        const QColor field = TovanPalette::color(SemanticColor::textBackground, scheme);
        // A contrast ratio needs opaque colours, so the translucent red and grey are first
        // flattened onto the sheet's background.
        const QColor red = TovanPalette::composited(
            TovanPalette::withAlpha(DestructiveDeleteConfirmationView::destructiveRed(), 0.82), sheet);
        const QColor unfocused = TovanPalette::composited(
            TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.20), sheet);
        // Asks for slightly more than the 3:1 that is needed.
        return TovanPalette::liftedForContrast(red, {sheet, field, unfocused}, 3.1);
    }

    QLineEdit* m_field;
};

// Plain text, so a title or error containing markup characters appears literally. QLabel draws
// such text in the palette's WindowText colour, which is why that role is set.
QLabel* sheetLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

} // namespace destructiveDeleteConfirmationDetail

// One red for both schemes; the places that use it vary only its strength.
QColor DestructiveDeleteConfirmationView::destructiveRed() { return QColor::fromRgbF(0.76f, 0.20f, 0.18f); }

DestructiveDeleteConfirmationView::DestructiveDeleteConfirmationView(
    QString title, QList<DestructiveDeleteMessageRun> message, QString accessibilityContext, std::optional<QString> error,
    bool dismissOnConfirm, bool requiresTypedConfirmation, QString confirmTitle, std::function<void()> confirm,
    QWidget* parent)
    : HostedSheet(parent), m_title(std::move(title)), m_message(std::move(message)), m_error(std::move(error)),
      m_dismissOnConfirm(dismissOnConfirm), m_requiresTyped(requiresTypedConfirmation),
      m_confirmTitle(std::move(confirmTitle)), m_confirm(std::move(confirm))
{
    // Passes the member, because the parameter `message` has already been moved from.
    build(m_message, accessibilityContext);
}

// Wraps the text in a single run, neither bold nor coloured, so it is escaped and broken into
// lines just as runs are.
DestructiveDeleteConfirmationView::DestructiveDeleteConfirmationView(QString title, const QString& message,
                                                                     QString accessibilityContext,
                                                                     std::optional<QString> error, bool dismissOnConfirm,
                                                                     bool requiresTypedConfirmation, QString confirmTitle,
                                                                     std::function<void()> confirm, QWidget* parent)
    : DestructiveDeleteConfirmationView(std::move(title), QList<DestructiveDeleteMessageRun>{{message, false, {}}},
                                        std::move(accessibilityContext), std::move(error), dismissOnConfirm,
                                        requiresTypedConfirmation, std::move(confirmTitle), std::move(confirm), parent)
{
}

// The match is exact: "delete" and "DELETE " with a trailing space are both refused. Without the
// typed requirement the text is ignored.
bool DestructiveDeleteConfirmationView::confirmationAllowed(bool requiresTypedConfirmation, const QString& text)
{
    return !requiresTypedConfirmation || text == QLatin1String("DELETE");
}

bool DestructiveDeleteConfirmationView::isConfirmationAllowed() const
{
    // The field exists only when typing is required; when it is null, the empty text makes no
    // difference to the rule.
    return confirmationAllowed(m_requiresTyped, m_field ? m_field->text() : QString());
}

// The plain text of all runs joined in order, with line breaks kept and weight and colour dropped.
QString DestructiveDeleteConfirmationView::messageText() const
{
    QString out;
    for (const DestructiveDeleteMessageRun& run : m_message)
        out += run.text;
    return out;
}

void DestructiveDeleteConfirmationView::build(const QList<DestructiveDeleteMessageRun>& message,
                                              const QString& accessibilityContext)
{
    using namespace destructiveDeleteConfirmationDetail;
    setWindowTitle(m_title);
    setModal(true);
    // Follows the parent's scheme, or the sheet's own when it has no parent.
    const ColorScheme scheme = colorSchemeOf(parentWidget() ? parentWidget() : this);
    const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
    const QColor label = TovanPalette::color(SemanticColor::label, scheme);
    QPalette p = palette();
    p.setColor(QPalette::Window, TovanPalette::color(SemanticColor::windowBackground, scheme));
    setPalette(p);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    // The layout holds the sheet at its size hint, so its height follows the wrapped text and the
    // user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QHBoxLayout;
    auto* titleLabel = sheetLabel(m_title, TovanFonts::font(21, FontWeight::semibold), label, this);
    titleLabel->setObjectName(QStringLiteral("title"));
    header->addWidget(titleLabel, 1);
    auto* close = new SheetButton(ButtonKind::close, QString(), this);
    // The button shows only a symbol, so its name has to be given. The context "project" reads
    // "Close project delete confirmation".
    close->setAccessibleName(QStringLiteral("Close ") + accessibilityContext + QStringLiteral(" delete confirmation"));
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignVCenter);
    m_close = close;
    column->addLayout(header);

    // Runs keep their own weight and colour; their text is escaped, never read as markup.
    QString html;
    for (const DestructiveDeleteMessageRun& run : message) {
        // Escaping has to come before the line breaks are put in; the other way round the break
        // tags would be escaped too and show up as text.
        QString piece = run.text.toHtmlEscaped();
        piece.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        if (run.bold)
            piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        // The colour name carries its alpha first, so opaque red is written #ffff0000 and a
        // translucent run stays translucent.
        if (run.color)
            piece = QStringLiteral("<span style=\"color:%1\">").arg(run.color->name(QColor::HexArgb)) + piece
                    + QStringLiteral("</span>");
        html += piece;
    }
    auto* messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("message"));
    messageLabel->setTextFormat(Qt::RichText);
    messageLabel->setText(html);
    messageLabel->setWordWrap(true);
    messageLabel->setFont(TovanFonts::font(14));
    // The sheet's width less the 24 px margins on both sides. A fixed width also gives the wrapped
    // text a definite height for the layout to work with.
    messageLabel->setFixedWidth(kWidth - 48);
    QPalette mp = messageLabel->palette();
    mp.setColor(QPalette::WindowText, secondary);
    messageLabel->setPalette(mp);
    messageLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    column->addWidget(messageLabel);

    if (m_requiresTyped) {
        auto* block = new QVBoxLayout;
        block->setSpacing(9);
        QFont caption = TovanFonts::font(11, FontWeight::medium);
        caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
        block->addWidget(sheetLabel(QStringLiteral("TYPE DELETE TO CONFIRM"), caption, secondary, this));
        // Made without a parent; the frame below adopts it.
        m_field = new QLineEdit;
        m_field->setObjectName(QStringLiteral("typedConfirmation"));
        m_field->setPlaceholderText(QStringLiteral("DELETE"));
        m_field->setFrame(false);
        m_field->setFont(TovanFonts::font(14));
        m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
        // Its frame's red outline shows its focus.
        m_field->setProperty(KeyboardFocusRing::ownFocusProperty, true);
        QPalette fp = m_field->palette();
        fp.setColor(QPalette::Base, Qt::transparent);
        m_field->setPalette(fp);
        m_fieldFrame = new FieldFrame(m_field, this);
        m_field->installEventFilter(this);
        // textChanged also fires when code changes the text, which textEdited does not. The
        // clear() in showEvent() relies on that to disable the button again.
        connect(m_field, &QLineEdit::textChanged, this, &DestructiveDeleteConfirmationView::refreshConfirmState);
        block->addWidget(m_fieldFrame);
        if (m_error) {
            m_errorLabel = sheetLabel(*m_error, TovanFonts::font(12), destructiveRed(), this);
            m_errorLabel->setObjectName(QStringLiteral("error"));
            block->addWidget(m_errorLabel);
        }
        column->addLayout(block);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* cancel = new SheetButton(ButtonKind::cancel, QStringLiteral("Cancel"), this);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    m_cancel = cancel;
    auto* confirmButton = new SheetButton(ButtonKind::confirm, m_confirmTitle, this);
    confirmButton->setObjectName(QStringLiteral("confirm"));
    connect(confirmButton, &QAbstractButton::clicked, this, &DestructiveDeleteConfirmationView::confirmStep);
    buttons->addWidget(confirmButton);
    m_confirmButton = confirmButton;
    column->addLayout(buttons);
    setFixedWidth(kWidth);
    // Needs m_confirmButton, so it comes after the buttons are made. With typing required the
    // field is still empty and the sheet starts with confirm disabled.
    refreshConfirmState();
}

void DestructiveDeleteConfirmationView::refreshConfirmState()
{
    // The member is a base-class pointer; the cast holds because build() stores nothing but a
    // SheetButton in it.
    static_cast<destructiveDeleteConfirmationDetail::SheetButton*>(m_confirmButton)->setAllowed(isConfirmationAllowed());
}

void DestructiveDeleteConfirmationView::confirmStep()
{
    // Return gets here without passing through the button, so its disabled state alone would not
    // stop an early confirmation.
    if (!isConfirmationAllowed())
        return;
    // Copied to the stack because accept() runs whatever is connected to it, which may delete the
    // sheet. No member may be used after that call.
    const std::function<void()> confirm = m_confirm;
    // When dismissing, the sheet closes first and the action runs afterwards; otherwise the sheet
    // is still open while the action runs.
    if (m_dismissOnConfirm)
        accept();
    if (confirm)
        confirm();
}

void DestructiveDeleteConfirmationView::keyPressEvent(QKeyEvent* event)
{
    // QLineEdit passes Return on to its parent, so a press in the typed field arrives here as
    // well. QDialog would look for a default QPushButton, and none of these buttons is one.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // A held key repeating into the sheet is not a new press made here.
        if (!event->isAutoRepeat())
            confirmStep();
        return;
    }
    // Other keys keep the dialog's behaviour, such as Escape rejecting it.
    QDialog::keyPressEvent(event);
}

void DestructiveDeleteConfirmationView::showEvent(QShowEvent* event)
{
    HostedSheet::showEvent(event);
    if (m_field) {
        // A sheet shown a second time must not open with DELETE already typed.
        m_field->clear();
        m_field->setFocus(Qt::OtherFocusReason);
    } else {
        // With no field the sheet itself takes the focus, so no button starts out focused and
        // Return goes straight to keyPressEvent().
        setFocus(Qt::OtherFocusReason);
    }
}

// Only watches the field: a focus change repaints the field but not the frame around it, whose
// outline depends on it. The event then goes to the base, whose answer decides whether the field
// receives it.
bool DestructiveDeleteConfirmationView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && m_fieldFrame)
        m_fieldFrame->update();
    return HostedSheet::eventFilter(watched, event);
}

} // namespace tovan
