/*
 * Shows a running review session as a header above two stacked pages, one for studying and one for
 * the end, and turns clicks and keys into calls on the session model. Control goes one way: an
 * action changes the model, the model's signals call refresh, and refresh rewrites the widgets
 * from the model's state. The view itself remembers only what the model cannot tell it, such as
 * the card last shown, what was last announced and which control should get focus back. Flips and
 * ratings finish through delayed steps started by later.
 */
#include "review/view/WorkspaceReviewSessionView.h"

#include "foundation/CountedNoun.h"
#include "foundation/NotesInlineMarkdown.h"
#include "review/model/WorkspaceReviewSessionModel.h"
#include "review/view/ReviewFlashCardView.h"
#include "review/view/ReviewPalette.h"
#include "review/view/ReviewSessionButtons.h"
#include "foundation/Async.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"
#include "ui-kit/WorkspaceOrbitArtwork.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>
#include <utility>
#include <vector>

namespace tovan {

namespace reviewsessionview {
using namespace std::chrono_literals;
// Half a flip, used both as the length of the rotation animation and as the delay before the step
// that follows it. The two have to stay equal for the face to change while the card is edge-on.
constexpr auto flipStep = 170ms;
constexpr auto ratingDelay = 100ms;

// Plain text is forced because QLabel otherwise guesses the format, and a workspace name or error
// containing something like <b> would be shown as markup.
QLabel* sessionLabel(QWidget* parent, const QString& text = {})
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setSessionTextColor(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    widget->setPalette(p);
}

QString ratingTitle(ReviewRating rating)
{
    QString raw = reviewRating::rawValue(rating);
    raw[0] = raw[0].toUpper();
    return raw;
}

// The switch has no default, so a compiler can warn when a rating is added without an interval;
// the empty string after it covers a value outside the enum.
QString intervalOf(const ReviewIntervals& intervals, ReviewRating rating)
{
    switch (rating) {
    case ReviewRating::again:
        return intervals.again;
    case ReviewRating::hard:
        return intervals.hard;
    case ReviewRating::good:
        return intervals.good;
    case ReviewRating::easy:
        return intervals.easy;
    }
    return {};
}

// The header's thin progress capsule.
class ProgressCapsule : public QWidget {
public:
    explicit ProgressCapsule(QWidget* parent) : QWidget(parent) { setFixedSize(124, 4); }
    void setFraction(double fraction)
    {
        if (m_fraction == fraction)
            return;
        m_fraction = fraction;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, colorSchemeOf(this));
        p.fillPath(kit::capsule(QRectF(rect())), TovanPalette::withAlpha(secondary, 0.13));
        // At 0 nothing is filled, since even an empty capsule has no width to round. The clamp
        // keeps a fraction above 1 inside the track; 0.25 fills 31 of the 124 px.
        if (m_fraction > 0)
            p.fillPath(kit::capsule(QRectF(0, 0, width() * std::clamp(m_fraction, 0.0, 1.0), height())),
                       ReviewPalette::green());
    }

private:
    double m_fraction = 0;
};

// The bottom bar's capsule with its hairline and soft shadow.
class ControlBar : public QWidget {
public:
    explicit ControlBar(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(this);
        // The shape is smaller than the widget, because a widget cannot paint outside itself and
        // the shadow needs room. The bottom keeps the most, 8 px, as the shadow is shifted down by
        // 2. The layout margins in build add 5 px to these same insets.
        const QRectF shape = QRectF(rect()).adjusted(6, 4, -6, -8);
        TovanShadow::paintRoundedRect(p, shape, shape.height() / 2, QColor::fromRgbF(0, 0, 0, 0.04f), 5, QPointF(0, 2));
        const QPainterPath path = kit::capsule(shape);
        p.fillPath(path, TovanPalette::color(SemanticColor::controlBackground, scheme));
        p.setPen(QPen(TovanPalette::withAlpha(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.15), 1));
        p.drawPath(path);
    }
};

// Asks for the whole card while there is room and gives way down to nothing when there is not;
// QScrollArea's own hint stops at 24 lines of text, shorter than the card.
class CardScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        const int frame = 2 * frameWidth();
        return {content.width() + frame, content.height() + frame};
    }
    // With no minimum, a low window shrinks the card's area and makes it scroll, while the block
    // below it keeps its full height.
    QSize minimumSizeHint() const override { return {0, 0}; }
};

// Timers that outlive the screen: a pressed rating and a started flip always run to their end.
class PendingSteps : public QObject {
public:
    explicit PendingSteps(QObject* parent) : QObject(parent) {}
    std::vector<ClockTimer> timers;
    static PendingSteps* of(QObject* model)
    {
        if (auto* existing = model->findChild<PendingSteps*>(QString(), Qt::FindDirectChildrenOnly))
            return existing;
        return new PendingSteps(model);
    }
};
} // namespace reviewsessionview
using namespace reviewsessionview;

WorkspaceReviewSessionView::WorkspaceReviewSessionView(WorkspaceReviewSessionModel* model, Workspace workspace,
                                                       EndSession endSession, QWidget* parent, ContinuousClock* clock)
    : QWidget(parent), m_model(model), m_workspace(std::move(workspace)), m_endSession(std::move(endSession)),
      m_clock(clock ? clock : &ContinuousClock::system())
{
    // Holds focus for its keys when no control does; Tab stops on the controls, not on the screen.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    // Has to come before the connections, restyle and refresh, since those use the child widgets
    // without checking them.
    build();
    connect(&m_rotationAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFlipRotation(value.toDouble()); });
    // Each of these seven signals runs the whole refresh, and one action may send several. refresh
    // therefore has to give the same result when repeated, and the parts that must happen once
    // keep their own memory.
    for (auto signal : {&WorkspaceReviewSessionModel::queueChanged, &WorkspaceReviewSessionModel::completedCountChanged,
                        &WorkspaceReviewSessionModel::faceChanged, &WorkspaceReviewSessionModel::isCompleteChanged,
                        &WorkspaceReviewSessionModel::activeShortcutChanged,
                        &WorkspaceReviewSessionModel::finishStateChanged,
                        &WorkspaceReviewSessionModel::persistenceErrorChanged})
        connect(model, signal, this, &WorkspaceReviewSessionView::refresh);
    // The screen sets its own window colour, so a scheme switch reaches it through the notifier.
    connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this, &WorkspaceReviewSessionView::restyle);
    restyle();
    refresh();
}

WorkspaceReviewSessionView::~WorkspaceReviewSessionView() = default;

void WorkspaceReviewSessionView::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    header->setFixedHeight(58);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(13);
    const QFont subheadline = TovanFonts::font(TextStyle::subheadline);
    m_exit = new ReviewSessionButton(ReviewSessionButton::Style::neutral, header);
    m_exit->setSymbol(QStringLiteral("arrow.left"));
    // The exit button, the finish button and the button on the last page all lead to endAction;
    // only their labels differ.
    connect(m_exit, &QAbstractButton::clicked, this, &WorkspaceReviewSessionView::endAction);
    row->addWidget(m_exit);
    row->addWidget(new WorkspaceOrbitArtwork(m_workspace.id, 28, header));
    m_workspaceName = sessionLabel(header, m_workspace.name);
    m_workspaceName->setFont(TovanFonts::font(TextStyle::subheadline, FontWeight::bold));
    m_workspaceName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_workspaceName->setMinimumWidth(40);
    row->addWidget(m_workspaceName, 0);
    for (const QString& text : {QStringLiteral("/"), QStringLiteral("Review"), QStringLiteral("/")}) {
        QLabel* label = sessionLabel(header, text);
        label->setFont(subheadline);
        (text == QLatin1String("/") ? m_tertiary : m_secondary) << label;
        row->addWidget(label);
    }
    m_scope = sessionLabel(header, m_model->scopeLabel());
    m_scope->setFont(subheadline);
    // The scope label ignores its own text width and takes the header's leftover space, so a long
    // label cannot push the counter off the right edge.
    m_scope->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_scope->setMinimumWidth(40);
    m_secondary << m_scope;
    row->addWidget(m_scope, 1);
    row->addSpacing(24);
    auto* progress = new QVBoxLayout;
    progress->setSpacing(5);
    m_counter = sessionLabel(header);
    QFont counterFont = TovanFonts::font(TextStyle::caption, FontWeight::bold);
    m_counter->setFont(counterFont);
    m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_progressBar = new ProgressCapsule(header);
    progress->addStretch(1);
    progress->addWidget(m_counter, 0, Qt::AlignRight);
    progress->addWidget(m_progressBar, 0, Qt::AlignRight);
    progress->addStretch(1);
    row->addLayout(progress);
    column->addWidget(header);

    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    column->addWidget(m_divider);

    // Page 0 is the study page and page 1 the completion page, in the order they are added below.
    // refresh, isShowingCompletion and keepFocusThrough rely on these indexes.
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    // Study layout: only the card scrolls; the rating row, the error line and the bar below it stay
    // on screen at any height, and the whole column is centred while it fits.
    auto* studyPage = new QWidget(m_pages);
    auto* pageColumn = new QVBoxLayout(studyPage);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    m_studyScroll = new CardScrollArea(studyPage);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    m_studyScroll->setAccessibleName(QStringLiteral("Review session"));
    m_studyScroll->setFrameShape(QFrame::NoFrame);
    m_studyScroll->setWidgetResizable(true);
    m_studyScroll->setFocusPolicy(Qt::NoFocus);
    m_studyScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The viewport's width decides the card's width, so its resizes are watched along with those
    // of the page and the block below.
    m_studyScroll->viewport()->installEventFilter(this);
    auto* cardColumnWidget = new QWidget;
    auto* cardColumn = new QVBoxLayout(cardColumnWidget);
    cardColumn->setContentsMargins(24, cardColumnTop, 24, 0);
    cardColumn->setSpacing(0);
    m_card = new ReviewFlashCardView(cardColumnWidget);
    cardColumn->addWidget(m_card, 0, Qt::AlignHCenter);
    m_studyScroll->setWidget(cardColumnWidget);

    auto* study = new QWidget(studyPage);
    // Fixed height keeps the layout from squeezing the rating row and the bar; the scroll area
    // above gives way instead.
    study->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The card takes the page's height less this block's: both are watched.
    m_studyPage = studyPage;
    m_studyBlock = study;
    studyPage->installEventFilter(this);
    study->installEventFilter(this);
    auto* studyColumn = new QVBoxLayout(study);
    // The top margin comes to 14: the 18 px gap less the 22 px already left for the shadow, plus
    // 18.
    studyColumn->setContentsMargins(24, 18 - 22 + 18, 24, 28); // the card's shadow room is part of the gap
    studyColumn->setSpacing(18);
    // This stretch and the one at the end share the spare height equally, which centres the card
    // and its controls; when there is none, both shrink to nothing.
    pageColumn->addStretch(1);
    pageColumn->addWidget(m_studyScroll);
    pageColumn->addWidget(study);
    pageColumn->addStretch(1);

    m_ratingBlock = new QWidget(study);
    auto* ratingColumn = new QVBoxLayout(m_ratingBlock);
    ratingColumn->setContentsMargins(0, 0, 0, 0);
    ratingColumn->setSpacing(9);
    m_ratingCaption = sessionLabel(m_ratingBlock, QStringLiteral("How well did you know it?"));
    m_ratingCaption->setFont(TovanFonts::font(TextStyle::caption));
    ratingColumn->addWidget(m_ratingCaption, 0, Qt::AlignHCenter);
    auto* ratingRow = new QHBoxLayout;
    ratingRow->setSpacing(9);
    // The enum value, the slot in m_ratings and the position in allCases have to agree. The rating
    // with value 2 sits in slot 2 and shows key 3, and keyPressEvent turns that key into
    // allCases[2].
    for (ReviewRating rating : reviewRating::allCases) {
        auto* button = new ReviewSessionButton(ReviewSessionButton::Style::rating, m_ratingBlock);
        button->setText(ratingTitle(rating));
        button->setKeyText(QString::number(int(rating) + 1));
        button->setTint(ReviewPalette::tint(rating));
        button->setAccessibleDescription(ratingAccessibilityHint());
        connect(button, &QAbstractButton::clicked, this, [this, rating] { rate(rating); });
        m_ratings[size_t(rating)] = button;
        ratingRow->addWidget(button);
    }
    ratingColumn->addLayout(ratingRow);
    // An opacity effect rather than hiding, because a hidden widget would give up its space in the
    // column. refresh switches it between 0 and 1.
    m_ratingOpacity = new QGraphicsOpacityEffect(m_ratingBlock);
    m_ratingBlock->setGraphicsEffect(m_ratingOpacity);
    studyColumn->addWidget(m_ratingBlock, 0, Qt::AlignHCenter);

    m_error = sessionLabel(study);
    m_error->setFont(TovanFonts::font(TextStyle::caption));
    // Wrapped: a line that names a file to remove is longer than the smallest window is wide.
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    studyColumn->addWidget(m_error);

    m_controlBar = new ControlBar(study);
    auto* bar = new QHBoxLayout(m_controlBar);
    bar->setContentsMargins(6 + 5, 4 + 5, 6 + 5, 8 + 5);
    bar->setSpacing(5);
    m_flip = new ReviewSessionButton(ReviewSessionButton::Style::bottomControl, m_controlBar);
    m_flip->setSymbol(QStringLiteral("rotate.left"));
    m_flip->setText(QStringLiteral("Flip"));
    m_flip->setToolTip(QStringLiteral("Shows the other side of the current card"));
    m_flip->setAccessibleDescription(m_flip->toolTip());
    connect(m_flip, &QAbstractButton::clicked, this, &WorkspaceReviewSessionView::flip);
    m_skip = new ReviewSessionButton(ReviewSessionButton::Style::bottomControl, m_controlBar);
    m_skip->setSymbol(QStringLiteral("forward"));
    m_skip->setText(QStringLiteral("Skip"));
    m_skip->setKeyText(QStringLiteral("S"));
    m_skip->setToolTip(QStringLiteral("Moves this card to the back of the session queue"));
    m_skip->setAccessibleDescription(m_skip->toolTip());
    connect(m_skip, &QAbstractButton::clicked, this, &WorkspaceReviewSessionView::skip);
    auto* rule = new QWidget(m_controlBar);
    rule->setObjectName(QStringLiteral("rule"));
    rule->setFixedSize(1, 22);
    rule->setAutoFillBackground(true);
    m_finish = new ReviewSessionButton(ReviewSessionButton::Style::finish, m_controlBar);
    m_finish->setSymbol(QStringLiteral("checkmark"));
    connect(m_finish, &QAbstractButton::clicked, this, &WorkspaceReviewSessionView::endAction);
    bar->addWidget(m_flip);
    bar->addWidget(m_skip);
    bar->addSpacing(3);
    bar->addWidget(rule);
    bar->addSpacing(3);
    bar->addWidget(m_finish);
    m_controlBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    studyColumn->addWidget(m_controlBar, 0, Qt::AlignHCenter);
    m_pages->addWidget(studyPage);

    // Completion screen.
    auto* done = new QWidget(m_pages);
    auto* doneColumn = new QVBoxLayout(done);
    doneColumn->setContentsMargins(30, 30, 30, 30);
    doneColumn->setSpacing(14);
    doneColumn->addStretch(1);
    m_doneSymbol = new QLabel(done);
    m_doneSymbol->setPixmap(TovanSymbols::pixmap(QStringLiteral("checkmark.circle.fill"), ReviewPalette::green(), 38));
    doneColumn->addWidget(m_doneSymbol, 0, Qt::AlignHCenter);
    m_doneTitle = sessionLabel(done, QStringLiteral("Session complete"));
    m_doneTitle->setFont(TovanFonts::font(TextStyle::largeTitle, FontWeight::bold));
    doneColumn->addWidget(m_doneTitle, 0, Qt::AlignHCenter);
    m_summary = sessionLabel(done);
    m_summary->setFont(TovanFonts::font(TextStyle::body));
    doneColumn->addWidget(m_summary, 0, Qt::AlignHCenter);
    m_completionButton = new ReviewSessionButton(ReviewSessionButton::Style::completion, done);
    connect(m_completionButton, &QAbstractButton::clicked, this, &WorkspaceReviewSessionView::endAction);
    doneColumn->addWidget(m_completionButton, 0, Qt::AlignHCenter);
    m_note = sessionLabel(done);
    m_note->setFont(TovanFonts::font(TextStyle::caption));
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setFixedWidth(420);
    doneColumn->addWidget(m_note, 0, Qt::AlignHCenter);
    doneColumn->addStretch(1);
    m_pages->addWidget(done);
}

// MARK: - Texts

QString WorkspaceReviewSessionView::exitLabel(const WorkspaceReviewSessionModel& model)
{
    // The label follows the same finish state that endAction reads, so the wording changes to
    // leaving anyway exactly when endAction passes true.
    switch (model.finishState().kind) {
    case WorkspaceReviewSessionModel::FinishState::Case::idle:
        return QStringLiteral("End session");
    case WorkspaceReviewSessionModel::FinishState::Case::unsynced:
        return QStringLiteral("Exit anyway");
    case WorkspaceReviewSessionModel::FinishState::Case::syncing:
        return QStringLiteral("Syncing…");
    }
    return {};
}

QString WorkspaceReviewSessionView::finishLabel(const WorkspaceReviewSessionModel& model)
{
    switch (model.finishState().kind) {
    case WorkspaceReviewSessionModel::FinishState::Case::idle:
        return QStringLiteral("Finish");
    case WorkspaceReviewSessionModel::FinishState::Case::unsynced:
        return QStringLiteral("Finish anyway");
    case WorkspaceReviewSessionModel::FinishState::Case::syncing:
        return QStringLiteral("Syncing…");
    }
    return {};
}

QString WorkspaceReviewSessionView::completionButtonLabel(const WorkspaceReviewSessionModel& model)
{
    switch (model.finishState().kind) {
    case WorkspaceReviewSessionModel::FinishState::Case::idle:
        return QStringLiteral("Back to Review");
    case WorkspaceReviewSessionModel::FinishState::Case::unsynced:
        return QStringLiteral("Finish anyway");
    case WorkspaceReviewSessionModel::FinishState::Case::syncing:
        return QStringLiteral("Syncing progress…");
    }
    return {};
}

QString WorkspaceReviewSessionView::completionSummary(qint64 completedCount)
{
    return QStringLiteral("You reviewed %1 in this scope.")
        .arg(countedNoun(completedCount, QStringLiteral("card"), QStringLiteral("cards")));
}

QString WorkspaceReviewSessionView::waitingNote(qint64 waiting)
{
    // Number and verb change together: 1 gives \"1 review is\", while 0 and 3 give \"0 reviews
    // are\" and \"3 reviews are\".
    return QStringLiteral("%1 %2 safely stored locally and will sync when the connection recovers.")
        .arg(QString::number(waiting), waiting == 1 ? QStringLiteral("review is") : QStringLiteral("reviews are"));
}

bool WorkspaceReviewSessionView::isShowingCompletion() const
{
    return m_pages->currentIndex() == 1;
}

// MARK: - State

bool WorkspaceReviewSessionView::showsFocusRing(const QWidget* widget) const
{
    // The card reports its own ring, so it is asked directly; the other controls, apart from
    // Finish, are looked up in the shared focus ring. Null gives false.
    if (widget == m_card)
        return m_card->showsFocusRing();
    // Finish shows focus by its own look, and only the keyboard gives it focus.
    if (widget == m_finish)
        return m_finish->hasFocus();
    return widget && KeyboardFocusRing::install().ringedWidget() == widget;
}

void WorkspaceReviewSessionView::focusKeepingRing(QWidget* target, bool ring)
{
    // The focus reason carries the ring over: a shortcut reason when the previous control showed
    // one, a neutral reason when it did not. Mouse users thus do not see a ring appear after a
    // move made by the program.
    if (target)
        target->setFocus(ring ? Qt::ShortcutFocusReason : Qt::OtherFocusReason);
}

void WorkspaceReviewSessionView::keepFocusThrough(bool revealed, bool flipping, bool hasCard, bool complete,
                                                  qsizetype queued)
{
    // Works from the model's new state before refresh applies it. Once refresh disables or hides
    // the focused control, Qt would pass focus on by itself, so it is moved here to a chosen
    // place. Focus outside this view is left alone.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return;
    const bool ring = showsFocusRing(focus);
    if (complete) {
        m_focusAfterFlip = nullptr;
        if (m_pages->widget(0)->isAncestorOf(focus))
            focusKeepingRing(m_completionButton, ring);
        return;
    }
    // Repeats the conditions under which refresh disables these controls, and has to change with
    // them. With Skip focused and the queue down to one card, for example, focus goes to the card.
    bool locked = (focus == m_flip && flipping) || (focus == m_skip && queued < 2);
    for (ReviewSessionButton* rating : m_ratings)
        locked = locked || (focus == rating && !(revealed && !flipping));
    if (locked && hasCard) {
        // Back to the control once the flip that locked it is over.
        m_focusAfterFlip = flipping ? focus : nullptr;
        // A further refresh during the same flip finds focus on the card, which is not locked, and
        // so leaves the remembered control as it is.
        focusKeepingRing(m_card, ring);
    }
}

void WorkspaceReviewSessionView::restoreFocusAfterFlip(bool flipping)
{
    if (flipping || !m_focusAfterFlip)
        return;
    // The memory is cleared whether or not focus goes back. It goes back only while the card still
    // holds it, so a user who has moved on meanwhile is not pulled away.
    QWidget* back = std::exchange(m_focusAfterFlip, nullptr);
    if (m_card->hasFocus() && back->isEnabled() && back->isVisible())
        focusKeepingRing(back, m_card->showsFocusRing());
}

void WorkspaceReviewSessionView::refresh()
{
    if (!m_model)
        return;
    const WorkspaceReviewSessionModel& model = *m_model;
    const bool syncing = model.finishState().kind == WorkspaceReviewSessionModel::FinishState::Case::syncing;
    // First, while the controls are still in their old state; restoreFocusAfterFlip is its
    // counterpart at the end, once they have been enabled again.
    keepFocusThrough(model.hasRevealedAnswer(), model.isFlipping(), !model.queue().isEmpty(), model.isComplete(),
                     model.queue().size());
    m_exit->setText(exitLabel(model));
    // Disabling the button during syncing also blocks Escape, because keyPressEvent checks this
    // same flag.
    m_exit->setEnabled(!syncing);
    m_exit->updateGeometry();
    // Counts the card in hand: 3 completed out of 10 reads \"4 of 10\". After the last one the
    // minimum keeps it at \"10 of 10\" instead of 11.
    m_counter->setText(QStringLiteral("%1 of %2")
                           .arg(QString::number(std::min(model.completedCount() + 1, model.initialCardCount())),
                                QString::number(model.initialCardCount())));
    static_cast<ProgressCapsule*>(m_progressBar)->setFraction(model.progress());

    m_pages->setCurrentIndex(model.isComplete() ? 1 : 0);
    const bool hasCard = !model.queue().isEmpty();
    m_card->setVisible(hasCard);
    m_ratingBlock->setVisible(hasCard);
    if (hasCard) {
        const WorkspaceReviewCard& current = model.queue().first();
        // The card is loaded only when another one comes to the front, so the repeated refreshes
        // during a flip or a key flash do not load it again.
        if (current.id != m_shownCardID) {
            m_shownCardID = current.id;
            m_card->setCard(current);
        }
        m_card->setAnswerVisible(model.isAnswerVisible());
        for (ReviewRating rating : reviewRating::allCases)
            m_ratings[size_t(rating)]->setDetail(intervalOf(current.intervals, rating));
    }
    // The row keeps its place while hidden, so the card does not jump when it appears.
    const bool revealed = model.hasRevealedAnswer();
    // Zero opacity only hides the row from the eye. The mouse is shut out separately, and the
    // buttons are disabled below so that the keyboard cannot reach them either.
    m_ratingOpacity->setOpacity(revealed ? 1 : 0);
    m_ratingBlock->setAttribute(Qt::WA_TransparentForMouseEvents, !revealed);
    for (ReviewRating rating : reviewRating::allCases) {
        ReviewSessionButton* button = m_ratings[size_t(rating)];
        button->setEnabled(revealed && !model.isFlipping());
        // flashShortcut stores the rating's raw value, and the matching button lights up while it
        // is set; Flip and Skip use the words \"flip\" and \"skip\" in the same way.
        button->setActive(model.activeShortcut() == reviewRating::rawValue(rating));
        // Until the answer shows, the row is out of the screen reader's way.
        button->setAccessibleName(revealed ? ratingAccessibilityLabel(button->text(), button->detail()) : QString());
    }
    m_error->setVisible(model.persistenceError().has_value());
    m_error->setText(model.persistenceError().value_or(QString()));

    m_flip->setEnabled(!model.isFlipping());
    m_flip->setActive(model.activeShortcut() == QLatin1String("flip"));
    // With a single card there is nothing to move it behind, so two are needed; skip makes the
    // same check for the keyboard.
    m_skip->setEnabled(model.queue().size() >= 2);
    m_skip->setActive(model.activeShortcut() == QLatin1String("skip"));
    m_finish->setText(finishLabel(model));
    m_finish->setEnabled(!syncing);
    m_finish->updateGeometry();

    m_summary->setText(completionSummary(model.completedCount()));
    m_completionButton->setText(completionButtonLabel(model));
    m_completionButton->setEnabled(!syncing);
    m_completionButton->updateGeometry();
    m_note->setVisible(model.finishState().isUnsynced());
    m_note->setText(waitingNote(model.finishState().remaining));
    // These last steps need the finished widgets: restoring focus asks whether the control is
    // enabled, and the announcement reads the counter's new text.
    restoreFocusAfterFlip(model.isFlipping());
    announceChange(model);
    announceNotices(model);
}

// The line under the card and the offer to leave without syncing are told as they appear, once.
void WorkspaceReviewSessionView::announceNotices(const WorkspaceReviewSessionModel& model)
{
    const std::optional<QString>& error = model.persistenceError();
    if (error && error != m_announcedError)
        TovanAnnouncer::shared().announce(m_error, *error);
    // Stored even when there is no error, so an error that clears and then returns is announced
    // again, while one that stays through many refreshes is told once.
    m_announcedError = error;
    const bool unsynced = model.finishState().isUnsynced();
    // Fires only on the change to unsynced. The text joins the waiting note with the label of the
    // button that leaves, and is tied to a widget on the page being shown.
    if (unsynced && !m_announcedUnsynced) {
        const bool complete = model.isComplete();
        TovanAnnouncer::shared().announce(complete ? static_cast<QWidget*>(m_note) : m_exit,
                                          QStringLiteral("%1 %2.").arg(waitingNote(model.finishState().remaining),
                                                                       complete ? completionButtonLabel(model)
                                                                                : exitLabel(model)));
    }
    m_announcedUnsynced = unsynced;
}

// A screen reader hears what the card changed to: the answer once a flip ends, the next card after a
// rating or a skip, the summary at the end. The first card is read with the screen itself.
void WorkspaceReviewSessionView::announceChange(const WorkspaceReviewSessionModel& model)
{
    // Compared with the value from the previous refresh, so this is true only in the refresh where
    // the flip ends. It has to be worked out before the next line overwrites that value.
    const bool flipEnded = m_announcedFlipping && !model.isFlipping();
    m_announcedFlipping = model.isFlipping();
    QString text;
    if (model.isComplete()) {
        // The word \"end\" takes the place of a card ID, so later refreshes on the completion
        // page, such as those during syncing, stay silent.
        if (m_announcedCard == QStringLiteral("end"))
            return;
        m_announcedCard = QStringLiteral("end");
        text = completionSummary(model.completedCount());
    } else if (!model.queue().isEmpty()) {
        const WorkspaceReviewCard& card = model.queue().first();
        const QString id = card.id.toString();
        // Both values go into one arg call, so a question that itself contains %1 is not filled in
        // a second time.
        const QString question = QStringLiteral("%1. %2").arg(m_counter->text(), card.questionText);
        // A new card wins over a finished flip, so its question is read and not the answer. An
        // empty m_announcedCard marks the first card, which is remembered without being announced.
        if (id != m_announcedCard) {
            const bool first = m_announcedCard.isEmpty();
            m_announcedCard = id;
            if (first)
                return;
            text = question;
        } else if (flipEnded) {
            // Flipping back reads the question again. The answer's Markdown is reduced to plain
            // text so that its marks are not read aloud.
            text = model.isAnswerVisible()
                       ? QStringLiteral("Answer: %1")
                             .arg(notesMarkdown::plainText(notesMarkdown::inlineRuns(card.answerMarkdown)))
                       : question;
        }
    }
    if (!text.isEmpty())
        TovanAnnouncer::shared().announce(this, text);
}

void WorkspaceReviewSessionView::restyle()
{
    // Read from the parent: this screen's own window colour would keep the old scheme.
    const ColorScheme scheme = colorSchemeOf(parentWidget());
    QPalette window = palette();
    window.setColor(QPalette::Window, TovanPalette::color(SemanticColor::windowBackground, scheme));
    setPalette(window);
    const QColor label = TovanPalette::color(SemanticColor::label, scheme);
    const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
    const QColor tertiary = TovanPalette::color(SemanticColor::tertiaryLabel, scheme);
    setSessionTextColor(m_workspaceName, label);
    setSessionTextColor(m_counter, label);
    for (QLabel* l : std::as_const(m_secondary))
        setSessionTextColor(l, secondary);
    for (QLabel* l : std::as_const(m_tertiary))
        setSessionTextColor(l, tertiary);
    setSessionTextColor(m_ratingCaption, secondary);
    // The review red, lifted where it would not read on the dark window (caption text: 4.5:1).
    setSessionTextColor(m_error, TovanPalette::liftedForContrast(ReviewPalette::red(),
                                                                 TovanPalette::color(SemanticColor::windowBackground, scheme)));
    setSessionTextColor(m_doneTitle, label);
    setSessionTextColor(m_summary, secondary);
    setSessionTextColor(m_note, secondary);
    // The header line and the bar's vertical rule are plain widgets filled with their window
    // colour, so one palette serves both. The rule is found by the object name given in build.
    QPalette rule = m_divider->palette();
    rule.setColor(QPalette::Window, TovanPalette::color(SemanticColor::separator, scheme));
    m_divider->setPalette(rule);
    for (QWidget* r : m_controlBar->findChildren<QWidget*>(QStringLiteral("rule")))
        r->setPalette(rule);
    // QScrollArea turns on background filling for the widget it is given; switching it off here
    // lets the screen's own colour show behind the card.
    m_studyScroll->viewport()->setAutoFillBackground(false);
    m_studyScroll->widget()->setAutoFillBackground(false);
}

void WorkspaceReviewSessionView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // restyle sets this widget's palette, which can send another palette change straight back
    // here. The flag lets the nested one pass without restyling, or the two would call each other
    // without end.
    if (event->type() == QEvent::PaletteChange && !m_restyling) {
        m_restyling = true;
        restyle();
        m_restyling = false;
    }
}

void WorkspaceReviewSessionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus goes to the completion button at the end, otherwise to the card, and with no card to
    // the view itself so that its keys still arrive. isVisibleTo tells whether the card is hidden
    // on purpose, apart from whether its parents are showing.
    QWidget* first = isShowingCompletion() ? static_cast<QWidget*>(m_completionButton)
                     : m_card->isVisibleTo(this) ? static_cast<QWidget*>(m_card)
                                                 : static_cast<QWidget*>(this);
    // Opened from the keyboard, the card shows the ring as a control reached by Tab does.
    focusKeepingRing(first, KeyboardFocusRing::install().isKeyboardInUse());
}

bool WorkspaceReviewSessionView::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed and still goes on to its widget. The block is watched because an
    // error line that appears or wraps makes it taller and leaves the card less room.
    if ((watched == m_studyScroll->viewport() || watched == m_studyPage || watched == m_studyBlock)
        && event->type() == QEvent::Resize)
        fitCard();
    return QWidget::eventFilter(watched, event);
}

void WorkspaceReviewSessionView::fitCard()
{
    // The room is the page's less the block below the card, not the scroll area's, which the
    // card's own height decides and would never let it grow back.
    // A wrapped line in the block (the error line) takes its height at the block's own width.
    const int block = m_studyBlock->hasHeightForWidth() ? m_studyBlock->heightForWidth(m_studyBlock->width())
                                                        : m_studyBlock->sizeHint().height();
    // A page 700 px high with a 180 px block leaves 520 less the column's top margin. Only the
    // width is read from the viewport, so the card's height does not feed back into its own limit.
    const double room = m_studyPage->height() - block - cardColumnTop;
    m_card->setCardWidth(ReviewFlashCardView::cardWidth(m_studyScroll->viewport()->width()), room);
}

// MARK: - Actions

void WorkspaceReviewSessionView::later(std::chrono::milliseconds delay, std::function<void()> fire)
{
    PendingSteps* steps = PendingSteps::of(m_model.data());
    // Drops the timers that have already fired, so the list does not grow with each flip and
    // rating of a long session.
    std::erase_if(steps->timers, [](const ClockTimer& t) { return !t.isPending(); });
    steps->timers.push_back(m_clock->schedule(delay, std::move(fire)));
}

void WorkspaceReviewSessionView::setFlipRotation(double degrees)
{
    m_rotation = degrees;
    m_card->setFlipRotation(degrees);
}

void WorkspaceReviewSessionView::animateRotation(double from, double to, QEasingCurve curve)
{
    // The running animation is stopped first so that it cannot write an old angle after the new
    // start. The start angle is set at once, so the card does not wait for the first animation
    // step.
    m_rotationAnimation.stop();
    setFlipRotation(from);
    m_rotationAnimation.setStartValue(from);
    m_rotationAnimation.setEndValue(to);
    m_rotationAnimation.setDuration(int(flipStep.count()));
    m_rotationAnimation.setEasingCurve(curve);
    m_rotationAnimation.start();
}

void WorkspaceReviewSessionView::flip()
{
    // beginFlip can refuse, and then nothing else happens. After it succeeds, setIsFlipping(false)
    // has to follow at some point, as the rating buttons and Flip stay disabled while the model
    // reports a flip.
    if (!m_model || !m_model->beginFlip())
        return;
    m_model->flashShortcut(QStringLiteral("flip"));
    // With reduced motion both halves collapse into one step: the face changes and the flip ends
    // before this call returns.
    if (TovanMotionPreference::shared().reduceMotion()) {
        m_model->toggleAnswer();
        m_model->setIsFlipping(false);
        return;
    }
    // The first quarter turn speeds up towards the edge-on position and the second slows down out
    // of it, so together they read as one movement of 2 x 170 = 340 ms.
    animateRotation(0, 90, QEasingCurve::InQuad);
    const QPointer<WorkspaceReviewSessionModel> model = m_model;
    const QPointer<WorkspaceReviewSessionView> self(this);
    later(flipStep, [this, model, self] {
        if (!model)
            return;
        // Edge-on: the other face becomes the visible one, and the card turns back from the other side.
        model->toggleAnswer();
        if (self) {
            // The first animation may not have reached its end when the clock fires, so it is
            // stopped. The snapshot is taken after toggleAnswer, so that it shows the new face
            // while turning from -90 back to 0.
            m_rotationAnimation.stop();
            m_card->retakeSnapshot();
            animateRotation(-90, 0, QEasingCurve::OutQuad);
        }
        later(flipStep, [this, model, self] {
            if (self) {
                // Clock and animation run independently; stopping the one and setting 0 makes the
                // card end up flat even if the last animation step has not come.
                m_rotationAnimation.stop();
                setFlipRotation(0);
            }
            if (model)
                model->setIsFlipping(false);
        });
    });
}

void WorkspaceReviewSessionView::skip()
{
    // The S key comes here without passing the button, so the button's own disabled state is not
    // enough.
    if (!m_model || m_model->queue().size() < 2)
        return;
    m_model->flashShortcut(QStringLiteral("skip"));
    m_model->skip();
}

void WorkspaceReviewSessionView::rate(ReviewRating rating)
{
    // The same rule that enables the buttons, repeated because the number keys call this directly:
    // a rating counts only once the answer has been revealed and no flip is running.
    if (!m_model || m_model->queue().isEmpty() || !m_model->hasRevealedAnswer() || m_model->isFlipping()
        || m_model->isComplete())
        return;
    m_model->flashShortcut(reviewRating::rawValue(rating));
    // Only the card shown at the press is rated, however many presses come within the delay.
    const QUuid pressed = m_model->queue().first().id;
    const QPointer<WorkspaceReviewSessionModel> model = m_model;
    const QPointer<WorkspaceReviewSessionView> self(this);
    // Captures no bare pointer to the view, so the rating is carried out even if the screen is
    // gone by then. Two quick presses on card A start two timers; if the first brings card B to
    // the front, the second finds a different ID and returns.
    later(ratingDelay, [model, self, rating, pressed] {
        if (!model || model->queue().isEmpty() || model->queue().first().id != pressed)
            return;
        model->rate(rating);
        if (self)
            self->setFlipRotation(0);
    });
}

void WorkspaceReviewSessionView::endAction()
{
    if (!m_model || !m_endSession)
        return;
    // Passes true when the last attempt left reviews unsynced, which is when the buttons offer to
    // leave anyway. The task is detached, so nothing here waits for it; progress comes back
    // through finishStateChanged.
    async::detach(m_endSession(m_model->finishState().isUnsynced()));
}

void WorkspaceReviewSessionView::keyPressEvent(QKeyEvent* event)
{
    // Digits and Enter on the numeric keypad carry this modifier, and would otherwise be turned
    // away by the check for none.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && m_model) {
        // As the header's button: not while a final delivery runs.
        if (m_exit->isEnabled())
            endAction();
        // Escape counts as handled even while the button is disabled, so it does not travel on to
        // the parent and close something else.
        return;
    }
    // On the completion page only Escape is handled here; the other keys go to the base class, as
    // do combinations with Ctrl, Shift or Alt.
    if (modifiers != Qt::NoModifier || !m_model || isShowingCompletion()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
        // The four digit keys have consecutive codes, so the difference is the index: key 3 gives
        // 2, the third rating. rate itself decides whether a rating is allowed at the moment.
        rate(reviewRating::allCases[size_t(event->key() - Qt::Key_1)]);
        return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        flip();
        return;
    case Qt::Key_S:
        skip();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace tovan
