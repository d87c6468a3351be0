/*
 * Shows the question composer at the bottom of the canvas and turns typing, clicks, dropped files
 * and Escape into calls on one shared NotebookCanvasComposerState. The text field, send button,
 * context row, slash menu and mode control hold little state of their own: input changes the state
 * or its model, and the signals those emit bring the widgets up to date. The outer panel has no
 * layout object, so `relayout` places the card, the slash menu and the mode control by hand, then
 * sets the pointer mask. The state must outlive these widgets, which keep references to it.
 */
#include "canvas/view/composer/NotebookCanvasComposer.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/composer/CanvasComposerControls.h"
#include "canvas/view/composer/NotebookCanvasComposerContext.h"
#include "canvas/view/composer/NotebookCanvasScreenshotCapture.h"
#include "canvas/view/composer/NotebookCanvasSlashCommands.h"
#include "canvas/view/modes/CanvasComposerModeControl.h"
#include "foundation/Async.h"
#include "canvas/view/composer/ComposerColors.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/FileDialogFolder.h"
#include "ui-kit/LongTextNotice.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

#include <cmath>

namespace tovan {

namespace {
namespace composer_detail {

using composerColors::composerGreen;
// Shared by the card's outline, the drop highlight and the panel's shadow, so the three shapes
// coincide.
constexpr double cardRadius = 23;
// Used above and below the text, both in the field's viewport margins and in its size hint; the
// two must agree or the last line is cut.
constexpr int textTopInset = 6;

// Runs `apply` from the current value to `target` over `ms` with an ease-out, or at once under
// reduce motion.
void animate(QObject* owner, QVariantAnimation*& animation, double from, double target, int ms,
             const std::function<void(double)>& apply)
{
    // A running animation is stopped before `apply(target)`, otherwise its next tick would
    // overwrite the final value.
    if (TovanMotionPreference::shared().reduceMotion()) {
        if (animation)
            animation->stop();
        apply(target);
        return;
    }
    // The animation is made on the first animated call and kept in the caller's pointer. Its
    // `apply` is connected just this once, so later calls reuse the first function; a caller must
    // pass an equivalent one each time.
    if (!animation) {
        animation = new QVariantAnimation(owner);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(animation, &QVariantAnimation::valueChanged, owner, [apply](const QVariant& v) { apply(v.toDouble()); });
    }
    // `start()` does nothing on a running animation, so it is stopped first. As `from` is the
    // value now drawn, a change of direction at 0.4 runs on from 0.4 without a jump.
    animation->stop();
    animation->setDuration(ms);
    animation->setStartValue(from);
    animation->setEndValue(target);
    animation->start();
}

// "Drop files to attach" over the card while files hover; it takes no clicks.
class DropHighlight : public QWidget {
public:
    DropHighlight(const NotebookCanvasComposerCard* card, QWidget* parent) : QWidget(parent), m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The card and the panel look this widget up by name to resize it, so the string must
        // match the one in `followDropTarget` and `relayout`.
        setObjectName(QStringLiteral("dropHighlight"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The widget is not hidden between drags; at progress 0 it simply paints nothing.
        const double progress = m_card->dropHighlight();
        if (progress <= 0)
            return;
        const ColorScheme scheme = colorSchemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(progress);
        const QColor green = composerGreen();
        p.fillPath(kit::continuousRoundedRect(QRectF(rect()), cardRadius), TovanPalette::withAlphaScaled(green, 0.07));
        const QString label = QStringLiteral("Drop files to attach");
        const QFont font = TovanFonts::font(14, FontWeight::semibold);
        const double textWidth = std::ceil(QFontMetricsF(font).horizontalAdvance(label));
        const double symbol = 16, gap = 6;
        // Padding, symbol, gap, text and padding in a row: a label 130 wide gives 14 + 16 + 6 +
        // 130 + 14 = 180. The shadow's radius of 19 is half the height of 38, which matches the
        // capsule's round ends.
        const QSizeF capsuleSize(14 + symbol + gap + textWidth + 14, 38);
        const QRectF capsule(QRectF(rect()).center() - QPointF(capsuleSize.width() / 2, capsuleSize.height() / 2), capsuleSize);
        TovanShadow::paintRoundedRect(p, capsule, 19, QColor::fromRgbF(0, 0, 0, 0.08f), 8, QPointF(0, 3));
        p.fillPath(kit::capsule(capsule), TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::controlBackground, scheme), 0.94));
        TovanSymbols::paint(&p, QRectF(capsule.left() + 14, capsule.center().y() - symbol / 2, symbol, symbol),
                            QStringLiteral("paperclip"), green);
        p.setFont(font);
        p.setPen(green);
        p.drawText(QRectF(capsule.left() + 14 + symbol + gap, capsule.top(), textWidth + 1, capsule.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, label);
    }

private:
    // Not owned. The card is also this widget's parent, so it outlives the pointer.
    const NotebookCanvasComposerCard* m_card;
};

} // namespace composer_detail
} // namespace

// --- text field

ComposerTextField::ComposerTextField(NotebookCanvasComposerState& state, QWidget* parent)
    : LongTextEdit(parent), m_state(state), m_notice(new LongTextNotice(parent ? parent : this))
{
    // The notice belongs to the field's parent when there is one, which lets the card lay it out
    // below the field instead of inside it.
    setObjectName(QStringLiteral("composerTextField"));
    setPlaceholderText(NotebookCanvasComposer::placeholderText());
    setFont(TovanFonts::font(15));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    // With no margin in the document, the viewport margins are the whole inset, which is what
    // `sizeHint` counts on.
    document()->setDocumentMargin(0);
    setViewportMargins(4, composer_detail::textTopInset, 4, composer_detail::textTopInset);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The draft is filled in before `textChanged` is connected, so showing it does not write it
    // back to the model.
    m_notice->showIn(this, state.model().composerText());
    // A paste that makes the draft too long goes into the draft whole, and comes back as a kept one does.
    setLongTextTaker([this](const QString& whole) { m_state.model().setComposerText(whole); });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (holdsBackDraft())
            return; // the beginning shown is not the draft
        m_state.model().setComposerText(toPlainText());
        updateGeometry();
    });
    // Wrapping can change the number of lines without an edit, for instance when the field gets
    // narrower, so the height also follows the layout's size.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateGeometry(); });
    connect(&state.model(), &NotebookCanvasModel::composerTextChanged, this, &ComposerTextField::followModel);
    // Focus runs both ways: the focus events below set the state, and the state moves the focus.
    // The `hasFocus()` tests end the round trip once the two agree.
    connect(&state, &NotebookCanvasComposerState::composerFocusedChanged, this, [this] {
        if (m_state.composerFocused() && !hasFocus())
            setFocus(Qt::OtherFocusReason);
        else if (!m_state.composerFocused() && hasFocus())
            clearFocus();
    });
}

void ComposerTextField::followModel()
{
    const QString& text = m_state.model().composerText();
    // Each keystroke comes back here through the model. Returning when the field already shows
    // this text keeps the cursor where the user is typing; going on would throw it to the end.
    if (m_notice->showsIn(this, text))
        return;
    // Blocks the field's own `textChanged`, which would otherwise write to the model while the
    // model's text is being shown. The handler's `updateGeometry()` is skipped with it, hence the
    // call below.
    QSignalBlocker block(this);
    m_notice->showIn(this, text);
    moveCursor(QTextCursor::End);
    updateGeometry();
}

bool ComposerTextField::holdsBackDraft() const { return m_notice->holdsBack(); }

int ComposerTextField::visibleLines() const
{
    // The plain-text layout measures its height in lines.
    const int lines = int(std::ceil(document()->documentLayout()->documentSize().height()));
    // An empty draft counts as one line and nine lines count as five, so the field stops growing
    // there and scrolls.
    return std::clamp(lines, 1, 5);
}

QSize ComposerTextField::sizeHint() const
{
    // With a line spacing of 18, one line gives 18 + 12 = 30, raised to the minimum of 32; three
    // lines give 66, and five or more give 102.
    const double line = QFontMetricsF(font()).lineSpacing();
    const int height = int(std::ceil(visibleLines() * line)) + 2 * composer_detail::textTopInset;
    return {200, std::max(32, height)};
}

// The minimum height equals the wanted height, so a tight layout cannot squeeze lines out of view.
QSize ComposerTextField::minimumSizeHint() const { return {60, sizeHint().height()}; }

bool ComposerTextField::event(QEvent* event)
{
    // Qt asks here before it tries shortcuts. Accepting the event delivers the key to
    // `keyPressEvent`; ignoring it lets a matching shortcut take the key.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // While the menu shows, Escape is the field's; otherwise it reaches "Cancel composer".
        if (key->key() == Qt::Key_Escape) {
            if (m_state.isSlashCommandMenuVisible())
                event->accept();
            else
                event->ignore();
            return true;
        }
        // Ctrl+K is the application's search here as everywhere, not the desktop's cut to the end of the line.
        if (key->key() == Qt::Key_K && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            event->ignore();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void ComposerTextField::keyPressEvent(QKeyEvent* event)
{
    const bool menu = m_state.isSlashCommandMenuVisible();
    switch (event->key()) {
    // Modifiers are not looked at, so Shift+Return submits as well and no line break is typed.
    // With the menu open, the key picks the highlighted command instead of sending the draft.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (menu)
            m_state.applyHighlightedSlashCommand();
        else
            m_state.submit();
        event->accept();
        return;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // Without the menu the arrows fall through to the base class and move the text cursor.
        if (menu) {
            m_state.moveSlashCommandHighlight(event->key() == Qt::Key_Down ? 1 : -1);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (menu) {
            // Escape hides the menu by suppressing it in the state and leaves the draft alone. A
            // further Escape finds no menu and goes to the cancel action.
            m_state.setSlashCommandsSuppressed(true);
            event->accept();
            return;
        }
        event->ignore();
        return;
    default: break;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ComposerTextField::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // Grown to hold every line: nothing may stay scrolled out of view from when it was shorter.
    const int lines = int(std::ceil(document()->documentLayout()->documentSize().height()));
    // The limit is the five lines of `visibleLines`; change both together. Up to there the field
    // shows the whole text, so scrolling to 0 hides nothing.
    if (lines <= 5)
        verticalScrollBar()->setValue(0);
    else
        ensureCursorVisible();
}

void ComposerTextField::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    m_state.setComposerFocused(true);
}

void ComposerTextField::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A window going to the background or a popup keeps the composer's focus.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        m_state.setComposerFocused(false);
}

// --- send button

ComposerSendButton::ComposerSendButton(QWidget* parent)
    : QAbstractButton(parent), m_beam(new ComposerSubmitBorderBeam(parent))
{
    // The beam is a sibling of the button, not a child, because its glow reaches past the button's
    // 38-point square and a child would be clipped to it.
    setObjectName(QStringLiteral("composerSend"));
    setFixedSize(38, 38);
    // A click on the button leaves the keyboard focus in the text field.
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QStringLiteral("Ask Tovan"));
    applyPointingHandCursor(this);
    m_beam->hide();
    setEnabled(false);
    setAccessibleName(QStringLiteral("Submit question"));
}

void ComposerSendButton::setSendEnabled(bool enabled, bool submitting)
{
    // Set before the early return, because `submitting` can change while the enabled state stays
    // the same.
    setAccessibleName(submitting ? QStringLiteral("Submitting question") : QStringLiteral("Submit question"));
    // Returns only when the look has settled: same state, no animation running and the progress at
    // its end value. A repeated call in the middle of a fade goes on and restarts the fade from
    // the current progress.
    if (enabled == isEnabled() && (m_animation == nullptr || m_animation->state() != QAbstractAnimation::Running) &&
        m_progress == (enabled ? 1 : 0))
        return;
    setEnabled(enabled);
    placeBeam();
    // The beam fades in and grows from 0.82 with the enabled look, and goes the same way.
    composer_detail::animate(this, m_animation, m_progress, enabled ? 1 : 0, 200, [this](double v) {
        m_progress = v;
        m_beam->setAppearance(v);
        m_beam->setVisible(v > 0);
        update();
    });
}

void ComposerSendButton::placeBeam()
{
    // `geometry()` is in the parent's coordinates, which the beam shares. A margin of 8 on each
    // side makes a 54-point frame around the 38-point button, with the ring centred over it.
    const int m = ComposerSubmitBorderBeam::glowMargin;
    m_beam->setGeometry(geometry().adjusted(-m, -m, m, m));
    m_beam->raise();
}

void ComposerSendButton::moveEvent(QMoveEvent* event)
{
    QAbstractButton::moveEvent(event);
    // As a sibling, the beam does not move with the button, so each move and resize has to place
    // it again.
    placeBeam();
}

void ComposerSendButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeBeam();
}

void ComposerSendButton::paintEvent(QPaintEvent*)
{
    const double t = m_progress;
    // Blends the disabled look at 0 into the enabled one at 1. Halfway, the disc is 35.75 across
    // and its black has an opacity of 0.62.
    const auto mix = [t](double off, double on) { return off + (on - off) * t; };
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    const double d = mix(36, 35.5);
    p.setBrush(QColor::fromRgbF(0, 0, 0, float(mix(0.34, 0.9))));
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(mix(0.08, 0.16))), 0.75));
    p.drawEllipse(QRectF(c.x() - d / 2, c.y() - d / 2, d, d));
    const double s = 15;
    TovanSymbols::paint(&p, QRectF(c.x() - s / 2, c.y() - s / 2, s, s), QStringLiteral("arrow.up"),
                        QColor::fromRgbF(1, 1, 1, float(mix(0.72, 1))));
}

// --- card

NotebookCanvasComposerCard::NotebookCanvasComposerCard(NotebookCanvasComposerState& state, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("composerCard"));
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 10);
    column->setSpacing(7);

    m_textField = new ComposerTextField(state, this);
    column->addWidget(m_textField);
    // The notice sits in the same column as the field, so the card makes room for it when it
    // shows.
    column->addWidget(m_textField->longTextNotice());
    m_contextRow = new NotebookCanvasComposerContextRow(state, this);
    column->addWidget(m_contextRow);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    auto* tools = new QHBoxLayout;
    tools->setSpacing(0);
    m_attach = new ComposerIconButton(QStringLiteral("Attach images (PNG, JPEG, WebP)"), QStringLiteral("paperclip"), false,
                                      [s = &state] { s->setAttachmentImporterPresented(true); }, this);
    m_screenshot = new ComposerIconButton(QStringLiteral("Select screenshot area"), QStringLiteral("camera"), false,
                                          [s = &state] { s->beginScreenshotSelection(); }, this);
    tools->addWidget(m_attach);
    tools->addWidget(m_screenshot);
    controls->addLayout(tools);
    m_relationship = new NotebookCanvasRelationshipMenu(state, this);
    controls->addWidget(m_relationship, 0, Qt::AlignVCenter);
    // Adds 4 to the row's own spacing of 8, for a gap of at least 12 between the relationship menu
    // and the send button.
    controls->addSpacing(12 - 8);
    controls->addStretch(1);
    m_send = new ComposerSendButton(this);
    connect(m_send, &QAbstractButton::clicked, this, [this] { m_state.submit(); });
    controls->addWidget(m_send, 0, Qt::AlignVCenter);
    column->addLayout(controls);

    // Kept out of the layout so that it can cover the whole card. Its geometry is therefore set by
    // hand here, in `followDropTarget` and in the panel's `relayout`.
    auto* highlight = new composer_detail::DropHighlight(this, this);
    highlight->setGeometry(rect());
    highlight->raise();

    NotebookCanvasModel& model = state.model();
    connect(&model, &NotebookCanvasModel::composerTextChanged, this, &NotebookCanvasComposerCard::refreshSend);
    connect(&model, &NotebookCanvasModel::submittingChanged, this, &NotebookCanvasComposerCard::refreshSend);
    connect(&state, &NotebookCanvasComposerState::composerDropTargetedChanged, this,
            &NotebookCanvasComposerCard::followDropTarget);
    // The connections report changes only, so the button's first state is set here.
    refreshSend();
}

void NotebookCanvasComposerCard::refreshSend()
{
    m_send->setSendEnabled(!m_state.composerSendDisabled(), m_state.model().submitting());
}

void NotebookCanvasComposerCard::followDropTarget()
{
    composer_detail::animate(this, m_dropAnimation, m_dropProgress, m_state.composerDropTargeted() ? 1 : 0, 140,
                             [this](double v) {
                                 m_dropProgress = v;
                                 update();
                                 // Raised on each step, since a sibling raised since then would
                                 // otherwise be drawn over the highlight.
                                 if (auto* highlight = findChild<QWidget*>(QStringLiteral("dropHighlight"))) {
                                     highlight->setGeometry(rect());
                                     highlight->raise();
                                     highlight->update();
                                 }
                             });
}

QList<QUrl> NotebookCanvasComposerCard::droppedFiles(const QMimeData* data)
{
    // Null data or data without URLs gives an empty list, which callers treat as nothing to
    // attach. Of two local files and a web link, the two files are kept.
    QList<QUrl> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url);
    return files;
}

void NotebookCanvasComposerCard::dragEnterEvent(QDragEnterEvent* event)
{
    // Ignoring the enter event means Qt sends this card no move or drop for that drag, so text or
    // web links never light up the card.
    if (droppedFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_state.setComposerDropTargeted(true);
}

void NotebookCanvasComposerCard::dragLeaveEvent(QDragLeaveEvent* event)
{
    QWidget::dragLeaveEvent(event);
    m_state.setComposerDropTargeted(false);
}

void NotebookCanvasComposerCard::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the highlight has to be cleared here too.
    m_state.setComposerDropTargeted(false);
    // The state decides whether the files are taken, and the answer goes back to the drag's source
    // through the event.
    if (m_state.handleComposerDrop(droppedFiles(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void NotebookCanvasComposerCard::paintEvent(QPaintEvent*)
{
    using namespace composer_detail;
    const ColorScheme scheme = colorSchemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool targeted = m_state.composerDropTargeted();
    const double border = targeted ? 2 : 1;
    // A stroke is centred on its path, so the shape is inset by half the border, 1 when targeted
    // and 0.5 otherwise, to keep the outline inside the widget.
    const QRectF r = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    const QPainterPath shape = kit::continuousRoundedRect(r, cardRadius);
    p.fillPath(shape, TovanPalette::color(SemanticColor::windowBackground, scheme));
    p.setPen(QPen(targeted ? TovanPalette::withAlphaScaled(composerGreen(), 0.68)
                           : TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.18),
                  border));
    p.drawPath(shape);
}

// --- panel

NotebookCanvasComposer::NotebookCanvasComposer(NotebookCanvasComposerState& state, ContinuousClock& clock, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("notebookCanvasComposer"));
    m_slashMenu = new NotebookCanvasSlashCommandMenu(state, this);
    m_card = new NotebookCanvasComposerCard(state, this);
    // The menu and the context row change size with their content, and the panel has to place
    // everything around them again.
    connect(m_slashMenu, &NotebookCanvasSlashCommandMenu::contentChanged, this, &NotebookCanvasComposer::relayout);
    connect(m_card->contextRow(), &NotebookCanvasComposerContextRow::contentChanged, this, &NotebookCanvasComposer::relayout);

    m_cancel = new QAction(QStringLiteral("Cancel composer"), this);
    m_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    // Limits Escape to moments when the composer or a child of it has the focus. The text field
    // claims the key first while the slash menu shows.
    m_cancel->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_cancel, &QAction::triggered, this, [this] { m_state.cancelComposer(); });
    addAction(m_cancel);

    connect(&state, &NotebookCanvasComposerState::attachmentImporterPresentedChanged, this,
            &NotebookCanvasComposer::followImporter);
    m_capture = new NotebookCanvasScreenshotCapture(state, this, clock, this);
    // Must follow the creation of the menu and the card, which `relayout` uses without checking
    // them.
    relayout();
}

NotebookCanvasComposer::~NotebookCanvasComposer()
{
    // Held by an ancestor, the mode control would outlive the composer its handlers call.
    if (m_modeControl && m_modeControl->parentWidget() != this)
        delete m_modeControl.data();
    // The dialog's parent is the window, so it would not be deleted along with the composer.
    delete m_importer;
}

QFileDialog* NotebookCanvasComposer::attachmentImporter() const { return m_importer; }

QStringList NotebookCanvasComposer::importerNameFilters()
{
    return {QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)")};
}

void NotebookCanvasComposer::setPlacement(std::optional<CanvasFocusLayout> layout, bool fillsWidth)
{
    m_layout = layout;
    m_fillsWidth = fillsWidth;
    relayout();
}

void NotebookCanvasComposer::setWindowIsFullScreen(bool fullScreen)
{
    m_fullScreen = fullScreen;
    relayout();
}

ComposerPanelMetrics NotebookCanvasComposer::metrics() const
{
    // Worked out afresh on each call from the three stored values, so the setters above need only
    // store their value and lay out again.
    return NotebookCanvasComposerState::panelMetrics(m_layout, m_fillsWidth, m_fullScreen);
}

bool NotebookCanvasComposer::event(QEvent* event)
{
    // The base class goes first, so its handling is complete before the children are placed.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    // With no layout on the panel, a child whose size hint changes, such as the card when the text
    // gains a line, reaches it as this event.
    case QEvent::LayoutRequest:
        relayout();
        break;
    case QEvent::ParentChange:
        watchAncestors();
        relayout();
        break;
    // A mode control held by an ancestor neither hides nor moves with the composer, so it is
    // placed again here.
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
        placeModeControl();
        break;
    default:
        break;
    }
    return handled;
}

void NotebookCanvasComposer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void NotebookCanvasComposer::relayout()
{
    const ComposerPanelMetrics m = metrics();
    // At a width of 600 with a padding of 20, 560 is available; a maximum of 720 then gives a card
    // 560 wide at x = 20. A panel narrower than its padding gives 0, not a negative width.
    const double available = std::max(0.0, width() - 2 * m.horizontalPadding);
    const int cardWidth = int(std::floor(std::min(m.maximumCardWidth, available)));
    const int cardHeight = m_card->layout()->hasHeightForWidth() ? m_card->layout()->heightForWidth(cardWidth)
                                                                 : m_card->sizeHint().height();
    // The card hangs from the bottom edge, so a taller draft moves its top up while its lower edge
    // stays put.
    const int cardTop = int(height() - m.bottomPadding) - cardHeight;
    m_card->setGeometry((width() - cardWidth) / 2, cardTop, cardWidth, cardHeight);
    if (auto* highlight = m_card->findChild<QWidget*>(QStringLiteral("dropHighlight")))
        highlight->setGeometry(m_card->rect());

    // `isVisibleTo` asks whether the menu would show along with the panel, so it is placed
    // correctly even while the panel itself is hidden.
    if (m_slashMenu->isVisibleTo(this)) {
        constexpr int shadowMargin = NotebookCanvasSlashCommandMenu::shadowMargin;
        // The menu proper is at most 520 wide and keeps 28 free on each side: a panel 500 wide
        // gives 444. The shadow margin is added outside that.
        const int menuWidth = std::min(520, std::max(0, width() - 2 * 28)) + 2 * shadowMargin;
        const int menuHeight = m_slashMenu->sizeHint().height();
        // The widget's height includes the shadow margin below the menu. Subtracting it puts the
        // menu's visible bottom 10 above the card, with the transparent margin reaching down
        // towards the card; the transition offset shifts the whole widget.
        m_slashMenu->setGeometry((width() - menuWidth) / 2,
                                 cardTop - 10 - (menuHeight - shadowMargin) + m_slashMenu->transitionOffset(), menuWidth,
                                 menuHeight);
    }
    m_card->raise(); // the menu's shadow room must not take the card's clicks
    // The control is placed before the mask is built, because the mask takes in the control's
    // position.
    placeModeControl();
    refreshPointerMask();
    update();
    // The new geometry is stored before the signal goes out, so a listener that causes another
    // `relayout` does not set off the same signal again.
    if (m_card->geometry() != m_placedCard) {
        m_placedCard = m_card->geometry();
        Q_EMIT cardGeometryChanged();
    }
}

QWidget* NotebookCanvasComposer::modeControlHolder() const
{
    // A host counts only while it is an ancestor, which the coordinate mapping in
    // `placeModeControl` needs. Otherwise the composer holds the control itself.
    if (m_modeControlHost && m_modeControlHost->isAncestorOf(this))
        return m_modeControlHost;
    return const_cast<NotebookCanvasComposer*>(this);
}

// The pivot stays on the card's top-leading corner while the opened control fits the holder there;
// otherwise it moves in just enough for every target to be inside.
void NotebookCanvasComposer::placeModeControl()
{
    if (!m_modeControl)
        return;
    QWidget* holder = modeControlHolder();
    // `setParent` hides a widget, so `setVisible` has to come after it.
    if (m_modeControl->parentWidget() != holder)
        m_modeControl->setParent(holder);
    // In an outside holder the control would stay on screen when the composer is hidden, so the
    // composer's own visibility is tested as well.
    const bool shown = m_state.showsModeControl() && (holder == this || isVisibleTo(holder));
    m_modeControl->setVisible(shown);
    if (!shown)
        return;
    const QPoint corner = holder == this ? m_card->geometry().topLeft() : mapTo(holder, m_card->geometry().topLeft());
    const QRect reach = m_modeControl->openedReach();
    const QRect area = holder->rect();
    // `reach` is measured from the pivot. In an 800-wide holder whose last column is 799, a reach
    // from -40 to 120 keeps x between 40 and 679, so a corner at 20 moves to 40. The left and top
    // limits are applied last and win when the holder is too small for both.
    int x = std::min(corner.x(), area.right() - reach.right());
    x = std::max(x, area.left() - reach.left());
    int y = std::min(corner.y(), area.bottom() - reach.bottom());
    y = std::max(y, area.top() - reach.top());
    m_modeControl->placePivotAt(QPoint(x, y));
    m_modeControl->raise();
}

void NotebookCanvasComposer::setModeControlHost(QWidget* host)
{
    // A null host brings the control back to the composer. The ancestors watched depend on the
    // holder, so they are chosen again before laying out.
    m_modeControlHost = host;
    watchAncestors();
    relayout();
}

// Between the composer and the holder, any move shifts the card's corner in the holder.
void NotebookCanvasComposer::watchAncestors()
{
    // The old filters are removed first, or widgets no longer on the path would go on reporting
    // moves. A widget destroyed meanwhile reads as null and is skipped.
    for (const QPointer<QWidget>& watched : std::as_const(m_watchedAncestors))
        if (watched)
            watched->removeEventFilter(this);
    m_watchedAncestors.clear();
    QWidget* holder = modeControlHolder();
    if (holder == this)
        return;
    // Starts above the composer, whose own moves arrive in `event`, and stops short of the holder,
    // whose moves leave the corner unchanged within it.
    for (QWidget* w = parentWidget(); w && w != holder; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watchedAncestors.append(w);
    }
}

bool NotebookCanvasComposer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        placeModeControl();
    // The event is only observed; passing it to the base class lets the watched widget handle it
    // as usual.
    return QWidget::eventFilter(watched, event);
}

// Only the card, its shadow, the slash menu and the mode control take the pointer; the canvas
// below gets the rest.
void NotebookCanvasComposer::refreshPointerMask()
{
    // The 18 and the 7 repeat the blur and downward offset used in `paintEvent`. A mask also clips
    // painting, so a larger shadow there needs a larger region here.
    const int reach = int(TovanShadow::reach(18));
    QRegion taken(m_card->geometry().adjusted(-reach, -reach, reach, reach + 7));
    if (m_slashMenu->isVisibleTo(this))
        taken += m_slashMenu->geometry();
    // A control in an outside holder is not clipped by this mask and is left out. Its region is in
    // its own coordinates, so it is moved by its position in the panel.
    if (m_modeControl && m_modeControl->parentWidget() == this && m_modeControl->isVisibleTo(this))
        taken += m_modeControl->interactiveRegion().translated(m_modeControl->pos());
    setMask(taken);
}

CanvasComposerModeControl* NotebookCanvasComposer::modeControl() const
{
    return m_modeControl.data();
}

void NotebookCanvasComposer::setModeControl(CanvasComposerModeControl* control)
{
    if (m_modeControl == control)
        return;
    // The composer owns the control it is given and disposes of the old one. Deletion waits for
    // the event loop, so a control can be replaced from within one of its own signals.
    if (m_modeControl)
        m_modeControl->deleteLater();
    m_modeControl = control;
    if (control) {
        control->setParent(modeControlHolder());
        // The fan may have gained or lost the restore target: its reach changed with it.
        connect(control, &CanvasComposerModeControl::interactiveRegionChanged, this, [this] {
            placeModeControl();
            refreshPointerMask();
        });
        // Shown only over a loaded canvas without the mind map.
        NotebookCanvasModel& model = m_state.model();
        // The control is the context of these two connections, so they end with it and do not pile
        // up when it is replaced.
        connect(&model, &NotebookCanvasModel::stateChanged, control, [this] { relayout(); });
        connect(&model, &NotebookCanvasModel::mindMapVisibleChanged, control, [this] { relayout(); });
    }
    relayout();
}

void NotebookCanvasComposer::paintEvent(QPaintEvent*)
{
    const bool dark = colorSchemeOf(this) == ColorScheme::dark;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Painted by the panel because the shadow falls outside the card's rectangle, where the card
    // itself cannot draw.
    TovanShadow::paintRoundedRect(p, QRectF(m_card->geometry()), composer_detail::cardRadius,
                                  QColor::fromRgbF(0, 0, 0, dark ? 0.24f : 0.09f), 18, QPointF(0, 7));
}

void NotebookCanvasComposer::followImporter()
{
    if (!m_state.attachmentImporterPresented()) {
        // Closes an open dialog when the state withdraws the request.
        if (m_importer)
            m_importer->reject();
        return;
    }
    // One dialog at a time: a repeated request leaves the open one in place.
    if (m_importer)
        return;
    m_importer = new QFileDialog(window());
    m_importer->setObjectName(QStringLiteral("attachmentImporter"));
    m_importer->setFileMode(QFileDialog::ExistingFiles);
    m_importer->setDirectory(fileDialogStartFolder());
    m_importer->setNameFilters(importerNameFilters());
    m_importer->setWindowModality(Qt::WindowModal);
    m_importer->setAttribute(Qt::WA_DeleteOnClose);
    NotebookCanvasModel* model = &m_state.model();
    connect(m_importer, &QFileDialog::urlsSelected, this, [this, model](const QList<QUrl>& urls) {
        async::start(this, model->attachFiles(urls), [] {}, [](std::exception_ptr) {});
    });
    // `finished` follows both accepting and cancelling, so the state's flag goes back to false
    // however the dialog ends.
    connect(m_importer, &QDialog::finished, this, [this] { m_state.setAttachmentImporterPresented(false); });
    // `open()` returns at once without waiting for a choice, so the results arrive through the
    // signals connected above.
    m_importer->open();
}

} // namespace tovan
