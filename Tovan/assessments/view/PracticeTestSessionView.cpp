/*
 * Shows a practice test while it is being taken and turns presses and typing into calls on the
 * quizzes model. Clicks and edits go to the model, and its change signals come back to refresh
 * functions that redraw the parts concerned. A repeating tick, alive while the view is shown,
 * redraws the countdown and finishes the test by itself at zero, with growing waits after a failed
 * request. The widgets have to be built before the signals are connected or a refresh runs, since
 * the refreshes use them without checking.
 */
#include "assessments/view/PracticeTestSessionView.h"

#include "assessments/model/QuizChoiceLetter.h"
#include "assessments/model/QuizSessionPresentation.h"
#include "assessments/model/WorkspaceQuizzesModel.h"
#include "assessments/view/PracticeTestFinishConfirmation.h"
#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizChoiceFill.h"
#include "assessments/view/QuizColors.h"
#include "assessments/view/QuizLabel.h"
#include "assessments/view/QuizScreenParts.h"
#include "foundation/Async.h"
#include "foundation/CountedNoun.h"
#include "foundation/ShownText.h"
#include "ui-kit/LongTextNotice.h"
#include "ui-kit/AccessibleSelection.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/FocusHoldingButton.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TabOrder.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>

namespace tovan {

namespace practicetestsessionview_detail {

// The 3-point bar under the header: a faint track and the answered share in red from the left.
class ProgressBar : public QWidget {
public:
    explicit ProgressBar(QWidget* parent) : QWidget(parent) { setFixedHeight(3); }
    // The share is clamped before it is compared, so 1.2 after 1.0 counts as no change and asks
    // for no repaint.
    void setFraction(double fraction)
    {
        fraction = std::clamp(fraction, 0.0, 1.0);
        if (fraction != m_fraction) {
            m_fraction = fraction;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), quizLook::role(SemanticColor::secondaryLabel, this, 0.08));
        // The red part is the share of the width: with 3 of 8 answered (0.375), a bar 400 wide
        // gets 150 in red.
        painter.fillRect(QRectF(0, 0, width() * m_fraction, height()), quizLook::role(SemanticColor::red, this));
    }

private:
    double m_fraction = 0;
};

// The question card: the window's background in a rounded rectangle (radius 18) over a soft shadow.
class QuestionCard : public QWidget {
public:
    explicit QuestionCard(QWidget* parent) : QWidget(parent) {}
    // The room inside the widget left for the shadow, as left, top, right, bottom. The shadow
    // falls 4 lower than the card, and there is more room below than above. The layouts add these
    // margins too, so a change here also moves the card's content, the column's width and the
    // navigation row's indent.
    static QMargins shadowMargins() { return {10, 6, 10, 14}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).marginsRemoved(QMarginsF(shadowMargins()));
        TovanShadow::paintRoundedRect(painter, card, 18, QColor::fromRgbF(0, 0, 0, 0.035), 9, QPointF(0, 4));
        const QPainterPath shape = kit::continuousRoundedRect(card, 18);
        painter.fillPath(shape, quizLook::role(SemanticColor::windowBackground, this));
        // A stroke is centred on its path. Moving the path in by half the pen's width keeps the
        // whole line inside the card, and the radius shrinks by the same half (18 to 17.5) so the
        // corners stay parallel.
        painter.strokePath(kit::continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 17.5),
                           QPen(quizLook::role(SemanticColor::secondaryLabel, this, 0.15), 1));
    }
};

// The answer editor's frame: a faint fill in a rounded rectangle (radius 12) with a light outline.
class EditorFrame : public QWidget {
public:
    explicit EditorFrame(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a point in on each side, so the 1-wide outline drawn on this same path is not cut
        // in half by the widget's edge.
        const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
        painter.fillPath(shape, quizLook::role(SemanticColor::secondaryLabel, this, 0.035));
        painter.strokePath(shape, QPen(quizLook::role(SemanticColor::secondaryLabel, this, 0.14), 1));
    }
};

// A wrapped plain-text label measured once per width (the last few widths are kept): a column of two
// hundred choices asks each row its height again on every relayout, at a few widths in turn, and
// QLabel shapes its text anew each time it is asked.
class MeasuredLabel : public QLabel {
public:
    using QLabel::QLabel;
    int heightForWidth(int width) const override
    {
        // QLabel's setText() is not virtual, so a new text or font is noticed here, at the next
        // measurement, and drops the heights kept for the old one. Word wrap, indent and margins
        // are not compared: they have to be set before the first measurement.
        if (text() != m_text || font() != m_font) {
            m_text = text();
            m_font = font();
            m_heights.clear();
        }
        // as_const keeps the loop from asking the list to detach on a plain lookup.
        for (const auto& [measured, height] : std::as_const(m_heights))
            if (measured == width)
                return height;
        // The list is in order of measuring and a hit does not move its entry, so a seventh width
        // drops the one measured first, not the one used least recently.
        if (m_heights.size() == kWidthsKept)
            m_heights.removeFirst();
        m_heights.append({width, QLabel::heightForWidth(width)});
        return m_heights.constLast().second;
    }

private:
    static constexpr qsizetype kWidthsKept = 6;
    // Mutable because heightForWidth() is const in Qt, yet has to fill this cache.
    mutable QString m_text;
    mutable QFont m_font;
    mutable QList<std::pair<int, int>> m_heights;
};

// The letter circle of a choice row.
class LetterCircle : public QWidget {
public:
    LetterCircle(QString letter, QWidget* parent) : QWidget(parent), m_letter(std::move(letter))
    {
        setFixedSize(31, 31);
        // A press on the circle has to reach the row, which is the button; the circle would
        // otherwise take the mouse itself.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setSelected(bool selected)
    {
        if (selected != m_selected) {
            m_selected = selected;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_selected ? quizLook::role(SemanticColor::green, this)
                                    : quizLook::role(SemanticColor::secondaryLabel, this, 0.08));
        painter.drawEllipse(QRectF(rect()));
        painter.setFont(TovanFonts::font(TextStyle::subheadline, FontWeight::bold));
        // The pen was switched off for the circle and text is drawn with the pen, so it has to be
        // set again before the letter.
        painter.setPen(m_selected ? QColor(Qt::white) : quizLook::role(SemanticColor::secondaryLabel, this));
        painter.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
    bool m_selected = false;
};

// A centred column of a leading element, a headline and a line under it, at least 180 tall.
QWidget* statusPanel(QWidget* lead, const QString& title, const QString& detail, QWidget* parent)
{
    // The lead element may come without a parent: the panel adopts it and then deletes it with
    // itself. Equal stretches above and below keep the three parts in the middle when the panel is
    // taller than they are.
    auto* panel = new QWidget(parent);
    panel->setMinimumHeight(180);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addStretch(1);
    lead->setParent(panel);
    column->addWidget(lead, 0, Qt::AlignHCenter);
    auto* heading = new QuizLabel(title, TovanFonts::font(TextStyle::headline), SemanticColor::label, panel);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    auto* line = new QuizLabel(detail, TovanFonts::font(TextStyle::subheadline), SemanticColor::secondaryLabel, panel);
    line->setAlignment(Qt::AlignHCenter);
    line->setWordWrap(true);
    column->addWidget(line);
    column->addStretch(1);
    return panel;
}

} // namespace practicetestsessionview_detail


// ---- Choice row ---------------------------------------------------------------------------------------

PracticeTestChoiceRow::PracticeTestChoiceRow(qint64 position, const QString& choice, QWidget* parent)
    : QAbstractButton(parent), m_choice(choice), m_letterText(quizChoiceLetter(position))
{
    // A choice too long for the screen shows its first part; it is answered whole.
    const QString shown = shownText(choice, quizSession::shownChoiceLength).text;
    // The button's own text is set for its users but not painted by paintEvent(); the label below
    // shows it. m_choice keeps the uncut choice, which is what the session view compares with the
    // draft.
    setText(shown);
    // Read out with its letter, as one of the choices, chosen or not.
    setAccessibleName(QStringLiteral("%1. %2").arg(m_letterText, shown));
    accessibleSelection::mark(this, QAccessible::RadioButton);
    accessibleSelection::setChosen(this, false);
    // Tab reaches the row but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setMinimumHeight(54);
    applyPointingHandCursor(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(13, 10, 13, 10);
    row->setSpacing(13);
    m_letter = new practicetestsessionview_detail::LetterCircle(m_letterText, this);
    row->addWidget(m_letter);
    m_text = new practicetestsessionview_detail::MeasuredLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setText(shown);
    m_text->setWordWrap(true);
    m_text->setFont(TovanFonts::font(TextStyle::body, FontWeight::medium));
    // As with the letter circle, presses on the text go through to the row.
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_text, 1);
    m_check = new QuizSymbolMark(QStringLiteral("checkmark.circle.fill"), SemanticColor::green, 18, this);
    m_check->setVisible(false);
    row->addWidget(m_check);
}

QString PracticeTestChoiceRow::letter() const { return m_letterText; }

// The one place that changes the chosen state, so the accessible state, letter circle, check mark
// and fill stay in step. An unchanged state returns at once, which lets refreshChoices() call this
// on every row while only the rows that differ do any work.
void PracticeTestChoiceRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    accessibleSelection::setChosen(this, selected);
    // The cast holds because the constructor puts a LetterCircle, and nothing else, in m_letter.
    static_cast<practicetestsessionview_detail::LetterCircle*>(m_letter)->setSelected(selected);
    m_check->setVisible(selected);
    update();
}

void PracticeTestChoiceRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    QColor fill = m_selected ? quizLook::role(SemanticColor::green, this, 0.055)
                             : quizLook::role(SemanticColor::secondaryLabel, this, 0.025);
    // While the row is pressed its fill gets its alpha scaled by 2, for a chosen and an unchosen
    // row alike.
    if (isDown())
        fill = TovanPalette::withAlphaScaled(fill, 2);
    painter.fillPath(shape, fill);
    const QColor border = m_selected ? quizLook::role(SemanticColor::green, this, 0.55)
                                     : quizLook::role(SemanticColor::secondaryLabel, this, 0.13);
    // The focus outline replaces the green or grey border instead of adding to it. A chosen row
    // with the focus is still told apart by its fill, its circle and its check mark.
    painter.strokePath(shape, QPen(hasFocus() ? quizLook::role(SemanticColor::accent, this, 0.6) : border, hasFocus() ? 1.5 : 1));
}

// ---- Session view -------------------------------------------------------------------------------------

QString PracticeTestSessionView::timerText(std::optional<qint64> remainingSeconds)
{
    if (!remainingSeconds)
        return QStringLiteral("Untimed");
    // A deadline already passed reads as 0:00 and not as a negative time.
    const qint64 seconds = std::max<qint64>(*remainingSeconds, 0);
    // Minutes are not split into hours and only the seconds are padded: 65 seconds give 1:05, and
    // 3725 give 62:05.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString PracticeTestSessionView::itemTypeLabel(QuizItemType type)
{
    switch (type) {
    case QuizItemType::multipleChoice: return QStringLiteral("Multiple choice");
    case QuizItemType::shortAnswer: return QStringLiteral("Short answer");
    case QuizItemType::explain: return QStringLiteral("Explain in your own words");
    }
    // Reached only by a value outside the listed types. With no default case, the compiler can
    // warn when a new type has no label.
    return {};
}

QString PracticeTestSessionView::unansweredMessage(qint64 count)
{
    return QStringLiteral("You still have %1 unanswered %2. Unanswered items will be marked as skipped when Tovan grades the test.")
        .arg(QString::number(count), pluralNoun(count, QStringLiteral("question"), QStringLiteral("questions")));
}

double PracticeTestSessionView::progressFraction(const WorkspaceQuizzesModel& model)
{
    // Without a session there is nothing to count, and an empty one would divide by zero.
    if (!model.session() || model.session()->items.isEmpty())
        return 0;
    // Both sides are converted first, as whole-number division would give 0 until the last answer:
    // 3 of 8 has to give 0.375.
    return double(model.answeredCount()) / double(model.session()->items.size());
}

// A clock passed in wins over the model's own. With neither, the view still draws, but it
// schedules no ticks and sets no waits between retries.
PracticeTestSessionView::PracticeTestSessionView(WorkspaceQuizzesModel* model, ContinuousClock* clock, QWidget* parent)
    : QWidget(parent), m_model(model), m_clock(clock ? clock : (model ? &model->clock() : nullptr))
{
    m_now = model ? model->now() : QDateTime::currentDateTimeUtc();
    // Noted before the signals are connected, so that a later sessionChanged for this same attempt
    // is not taken for a new one.
    if (model && model->session())
        m_attemptID = model->session()->attempt.id;
    build();
    if (model) {
        connect(model, &WorkspaceQuizzesModel::sessionChanged, this, &PracticeTestSessionView::sessionChanged);
        // Moving to another item changes the caption, the question and the buttons. The share
        // answered follows the drafts and is redrawn by draftsChanged.
        connect(model, &WorkspaceQuizzesModel::currentIndexChanged, this, [this] {
            refreshHeader();
            refreshContent();
            refreshNavigation();
        });
        // An answer changed but the item did not, so the question and its rows stay as they are
        // and only what depends on the drafts is redrawn.
        connect(model, &WorkspaceQuizzesModel::draftsChanged, this, [this] {
            refreshProgress();
            refreshChoices();
            refreshEditor();
            refreshNavigation();
        });
        connect(model, &WorkspaceQuizzesModel::draftSaveStateChanged, this, &PracticeTestSessionView::refreshBadge);
        connect(model, &WorkspaceQuizzesModel::phaseChanged, this, [this] {
            refreshAnswerArea();
            refreshNavigation();
        });
        // refreshError() is called directly because refreshContent() reaches it only while an item
        // is shown. When both run, the second finds the row visible with the same text, so the
        // error is announced once. refreshContent() is needed as well, as the error is also the
        // description of the empty screen.
        connect(model, &WorkspaceQuizzesModel::sessionErrorChanged, this, [this] {
            refreshError();
            refreshContent();
        });
        // Either timer value changes what remains, so the countdown is redrawn at once, still
        // measured against the m_now of the last tick.
        connect(model, &WorkspaceQuizzesModel::timerServerNowChanged, this, &PracticeTestSessionView::refreshCountdown);
        connect(model, &WorkspaceQuizzesModel::timerReceivedAtChanged, this, &PracticeTestSessionView::refreshCountdown);
        connect(model, &WorkspaceQuizzesModel::finishConfirmationUnansweredCountChanged, this,
                &PracticeTestSessionView::refreshConfirmation);
        connect(model, &WorkspaceQuizzesModel::finishingChanged, this, &PracticeTestSessionView::finishingChanged);
    }
    refreshAll();
}

PracticeTestSessionView::~PracticeTestSessionView() = default;

QAbstractButton* PracticeTestSessionView::saveAndExitButton() const { return m_saveAndExit; }
QList<PracticeTestChoiceRow*> PracticeTestSessionView::choiceRows() const { return m_choiceFill->rowsAs<PracticeTestChoiceRow>(); }
bool PracticeTestSessionView::isMakingChoices() const { return m_choiceFill->isFilling(); }

// Asked of the model's phase each time and not stored here. The answer area and the navigation
// depend on it, and phaseChanged redraws those two.
bool PracticeTestSessionView::isGrading() const
{
    return m_model && m_model->phase().is(WorkspaceQuizzesPhase::Case::gradingPracticeTest);
}

// Time is up when the attempt is marked expired, whatever the countdown says, or when the
// countdown stands at 0 as of m_now. An untimed test has no remaining value, so only the expired
// status can end it.
bool PracticeTestSessionView::isTimeUp() const
{
    if (!m_model || !m_model->session())
        return false;
    if (m_model->session()->attempt.status == QuizAttemptStatus::expired)
        return true;
    const std::optional<qint64> remaining = m_model->remainingSeconds(m_now);
    // The same comparison with 0 is made in refreshCountdown() for the red ink and in tick() for
    // finishing. The three have to agree, or the panel, the colour and the automatic finish would
    // come at different moments.
    return remaining && *remaining == 0;
}

void PracticeTestSessionView::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    m_progress = new practicetestsessionview_detail::ProgressBar(this);
    column->addWidget(m_progress);

    m_empty = new ContentUnavailableView(QStringLiteral("Couldn’t open this practice test"),
                                         QStringLiteral("exclamationmark.triangle"),
                                         QStringLiteral("The saved test is unavailable."), this);
    // It stands for a test that could not open: told as it appears, focus being elsewhere.
    m_empty->setToldWhenShown(true);
    column->addWidget(m_empty, 1);

    m_page = new QScrollArea(this);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    m_page->setAccessibleName(QStringLiteral("Practice test"));
    m_page->setFrameShape(QFrame::NoFrame);
    m_page->setWidgetResizable(true);
    m_page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(24, 27, 24, 27);
    // The stretches at the sides have factor 0 and the column between them has 1: it takes the
    // width first, up to its maximum, and only what is left beyond that is shared by the two
    // sides, which centres it.
    centring->addStretch(0);
    auto* stack = new QWidget(content);
    // The left and right shadow margins (10 + 10) come on top of kColumnWidth, so it is the
    // painted card, not the widget around it, that may grow to that width.
    stack->setMaximumWidth(kColumnWidth + practicetestsessionview_detail::QuestionCard::shadowMargins().left() + practicetestsessionview_detail::QuestionCard::shadowMargins().right());
    stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stackColumn = new QVBoxLayout(stack);
    stackColumn->setContentsMargins(0, 0, 0, 0);
    stackColumn->setSpacing(18);
    m_card = buildCard();
    m_card->setParent(stack);
    stackColumn->addWidget(m_card);
    m_navigation = buildNavigation();
    m_navigation->setParent(stack);
    stackColumn->addWidget(m_navigation);
    stackColumn->addStretch(1);
    centring->addWidget(stack, 1);
    centring->addStretch(0);
    m_page->setWidget(content);
    m_page->viewport()->setAutoFillBackground(false);
    column->addWidget(m_page, 1);

    // Not placed in the layout: it lies over the whole view, so its geometry is set by hand in
    // resizeEvent() and refreshConfirmation(). Made last, it is stacked above the header and the
    // page.
    m_confirmation = new PracticeTestFinishConfirmation(this);
    // This only clears the count in the model. The confirmation closes when the change signal
    // reaches refreshConfirmation(), so the model and the screen cannot disagree about whether it
    // is open.
    connect(m_confirmation, &PracticeTestFinishConfirmation::keepWorkingRequested, this, [this] {
        if (m_model)
            m_model->setFinishConfirmationUnansweredCount(std::nullopt);
    });
    connect(m_confirmation, &PracticeTestFinishConfirmation::backdropClicked, this,
            &PracticeTestSessionView::dismissFinishConfirmation);
    connect(m_confirmation, &PracticeTestFinishConfirmation::finishRequested, this, [this] {
        if (!m_model)
            return;
        // The learner asked for this finish, so the wait or halt left by earlier failures is
        // dropped before it starts.
        resetRetry();
        m_model->confirmFinish();
    });
}

QWidget* PracticeTestSessionView::buildHeader()
{
    // Takes the focus from the pointer too: a refused save is tried again by the keys.
    m_saveAndExit = new FocusHoldingButton<QuizPlainSymbolButton>(QStringLiteral("Save & exit"), QStringLiteral("arrow.left"));
    connect(m_saveAndExit, &QAbstractButton::clicked, this, [this] {
        if (!m_model)
            return;
        // A save refused again for the reason already shown changes nothing on screen: it is told
        // again all the same, as the learner pressed for it.
        const int toldBefore = m_errorsTold;
        // The count tells whether refreshError() has already spoken during this save. Say it was
        // 4: a new reason makes it 5 and nothing more is said; the same reason leaves it at 4 with
        // the row still visible, so it is told here. After a save that cleared the error the row
        // is hidden and nothing is told.
        async::start(this, m_model->saveAndExit(), [this, toldBefore] {
            if (m_model && m_errorsTold == toldBefore && !m_errorRow->isHidden())
                tellError();
        }, [](std::exception_ptr) {});
    });
    m_header = new QuizScreenHeader(m_saveAndExit, this);

    auto* group = new QWidget(m_header);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(15);
    auto* badge = new QWidget(group);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(6);
    // The symbol and the spinner share this place in the row; refreshBadge() shows one of them at
    // a time.
    m_badgeSymbol = new QuizSymbolMark(QStringLiteral("checkmark"), SemanticColor::secondaryLabel, 12, badge);
    m_badgeSpinner = new TovanActivitySpinner(TovanActivitySpinner::Size::mini, badge);
    m_badgeSpinner->setColor(std::nullopt);
    m_badgeText = new QuizLabel(QString(), TovanFonts::font(TextStyle::caption, FontWeight::semibold), SemanticColor::secondaryLabel, badge);
    badgeRow->addWidget(m_badgeSymbol);
    badgeRow->addWidget(m_badgeSpinner);
    badgeRow->addWidget(m_badgeText);
    row->addWidget(badge);
    auto* countdown = new QWidget(group);
    auto* countdownRow = new QHBoxLayout(countdown);
    countdownRow->setContentsMargins(0, 0, 0, 0);
    countdownRow->setSpacing(6);
    m_clockSymbol = new QuizSymbolMark(QStringLiteral("clock"), SemanticColor::label, 14, countdown);
    m_countdown = new QuizLabel(QString(), TovanFonts::font(TextStyle::subheadline, FontWeight::bold), SemanticColor::label, countdown);
    // Wide enough for any minute count up to three digits, so the row does not jitter each second.
    m_countdown->setMinimumWidth(QFontMetrics(m_countdown->font()).horizontalAdvance(QStringLiteral("000:00")));
    countdownRow->addWidget(m_clockSymbol);
    countdownRow->addWidget(m_countdown);
    row->addWidget(countdown);
    m_header->addTrailing(group);
    return m_header;
}

QWidget* PracticeTestSessionView::buildCard()
{
    auto* card = new practicetestsessionview_detail::QuestionCard(this);
    auto* column = new QVBoxLayout(card);
    // The space inside the card is 26 on each side, counted from the painted edge and not the
    // widget's: with the shadow margins this makes 36 left, 32 above, 36 right and 40 below.
    column->setContentsMargins(practicetestsessionview_detail::QuestionCard::shadowMargins() + QMargins(26, 26, 26, 26));
    column->setSpacing(20);
    m_typeLabel = new QuizLabel(QString(), quizScreen::tracked(TovanFonts::font(TextStyle::caption2, FontWeight::bold), 0.8),
                                SemanticColor::red, card);
    column->addWidget(m_typeLabel);
    m_question = new practicetestsessionview_detail::MeasuredLabel(card);
    // Plain text keeps a question that contains tags, such as one about HTML, readable as written
    // instead of being rendered.
    m_question->setTextFormat(Qt::PlainText);
    m_question->setWordWrap(true);
    m_question->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_question->setFont(TovanFonts::font(27, FontWeight::semibold, FontDesign::rounded));
    column->addWidget(m_question);

    // Made without a parent on purpose: statusPanel() gives it one.
    auto* spinner = new TovanActivitySpinner(TovanActivitySpinner::Size::small);
    m_gradingPanel = practicetestsessionview_detail::statusPanel(spinner, QStringLiteral("Grading your test"),
                                 QStringLiteral("Your answers are saved. Results will appear here when grading is complete."), card);
    column->addWidget(m_gradingPanel);
    m_timeUpPanel = practicetestsessionview_detail::statusPanel(new QuizSymbolMark(QStringLiteral("clock.badge.exclamationmark"), SemanticColor::red, 22),
                                QStringLiteral("Time is up"), QStringLiteral("Submitting your saved answers for grading…"), card);
    column->addWidget(m_timeUpPanel);

    m_editorFrame = new practicetestsessionview_detail::EditorFrame(card);
    auto* frameLayout = new QVBoxLayout(m_editorFrame);
    frameLayout->setContentsMargins(11, 11, 11, 11);
    auto* editor = new LongTextEdit(m_editorFrame);
    // A paste that makes the answer too long goes to the model whole and comes back held back.
    editor->setLongTextTaker([this](const QString& whole) {
        if (m_model)
            m_model->updateDraftResponse(whole);
        refreshEditor();
    });
    m_editor = editor;
    m_editor->setAccessibleName(quizSession::answerFieldName());
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(TovanFonts::font(TextStyle::body));
    // Tab goes on to the next control instead of typing a tab into the answer.
    m_editor->setTabChangesFocus(true);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAutoFillBackground(false);
    m_editor->setBackgroundVisible(false);
    // The editor's own base colour is made transparent so that the faint fill painted by
    // EditorFrame shows through.
    QPalette editorPalette = m_editor->palette();
    editorPalette.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(editorPalette);
    frameLayout->addWidget(m_editor);
    m_longText = new LongTextNotice(m_editorFrame);
    frameLayout->addWidget(m_longText);
    // Typing goes from here to the model and comes back through refreshEditor(). m_syncingEditor
    // is set while refreshEditor() itself writes, so that its text is not taken for an edit.
    // Without the holdsBack() test, the shown beginning of a long answer would be saved over the
    // whole of it.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // While the answer is held back the editor shows only its beginning.
        if (m_syncingEditor || !m_model || m_longText->holdsBack())
            return;
        const QString text = m_editor->toPlainText();
        if (text != m_model->currentDraft().responseText)
            m_model->updateDraftResponse(text);
        // An edit the model refused (the attempt no longer takes answers) shows the draft again.
        refreshEditor();
    });
    column->addWidget(m_editorFrame);

    m_choices = new QWidget(card);
    auto* choicesColumn = new QVBoxLayout(m_choices);
    choicesColumn->setContentsMargins(0, 0, 0, 0);
    choicesColumn->setSpacing(9);
    column->addWidget(m_choices);
    // A row made late comes with the current answer.
    m_choiceFill = new QuizChoiceFill(
        [this](qsizetype position, const QString& choice, QWidget* choices) {
            auto* row = new PracticeTestChoiceRow(position, choice, choices);
            const QString selected = m_model ? m_model->currentDraft().selectedChoice : QString();
            // An empty selected choice means that nothing has been answered, so it must not match
            // a choice whose text is empty.
            row->setSelected(!selected.isEmpty() && choice == selected);
            // The click sends the whole choice, even when the row shows only its first part, and
            // does not mark the row itself. The mark comes back from the model through
            // draftsChanged and refreshChoices(), so a row shows as chosen only what the draft
            // holds.
            connect(row, &QAbstractButton::clicked, this, [this, choice] {
                if (m_model)
                    m_model->updateDraftChoice(choice);
            });
            return row;
        },
        this);
    // What of the item was cut for the screen; the item stays whole.
    m_cutNotice = new QuizLabel(QString(), TovanFonts::font(TextStyle::caption), SemanticColor::secondaryLabel, card);
    m_cutNotice->setWordWrap(true);
    m_cutNotice->setVisible(false);
    column->addWidget(m_cutNotice);

    m_errorRow = new QWidget(card);
    auto* errorRow = new QHBoxLayout(m_errorRow);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(5);
    errorRow->addWidget(new QuizSymbolMark(QStringLiteral("exclamationmark.triangle.fill"), SemanticColor::red, 12, m_errorRow), 0,
                        Qt::AlignTop);
    m_error = new QuizLabel(QString(), TovanFonts::font(TextStyle::caption), SemanticColor::red, m_errorRow);
    m_error->setWordWrap(true);
    errorRow->addWidget(m_error, 1);
    column->addWidget(m_errorRow);
    return card;
}

QWidget* PracticeTestSessionView::buildNavigation()
{
    auto* navigation = new QWidget(this);
    navigation->setMaximumWidth(kColumnWidth);
    auto* row = new QHBoxLayout(navigation);
    row->setContentsMargins(practicetestsessionview_detail::QuestionCard::shadowMargins().left(), 0, practicetestsessionview_detail::QuestionCard::shadowMargins().right(), 0);
    row->setSpacing(10);
    m_previous = new QuizButton(QuizSecondaryButtonStyle{}, QStringLiteral("Previous"), navigation);
    applyPointingHandCursor(m_previous);
    row->addWidget(m_previous);
    row->addStretch(1);
    m_answered = new QuizLabel(QString(), TovanFonts::font(TextStyle::caption), SemanticColor::secondaryLabel, navigation);
    row->addWidget(m_answered);
    row->addStretch(1);
    // Next and Finish take turns at this end of the row: refreshNavigation() shows Finish on the
    // last item and Next on the others.
    m_next = new QuizButton(QuizPrimaryButtonStyle{}, QStringLiteral("Next"), navigation);
    m_next->setTrailingSymbol(QStringLiteral("arrow.right"));
    applyPointingHandCursor(m_next);
    row->addWidget(m_next);
    // Disabled while the test is finished, with the keyboard still on it: a refused finish is
    // pressed again by the same key.
    m_finish = new FocusHoldingButton<QuizButton>(QuizPrimaryButtonStyle{}, QStringLiteral("Finish test"), navigation);
    applyPointingHandCursor(m_finish);
    row->addWidget(m_finish);
    // The index is not checked here or in the handler of Next. refreshNavigation() keeps it in
    // range by disabling Previous on the first item and hiding Next on the last. The screen moves
    // only when the model reports its new index.
    connect(m_previous, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            async::detach(m_model->goToPracticeItem(m_model->currentIndex() - 1));
    });
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            async::detach(m_model->goToPracticeItem(m_model->currentIndex() + 1));
    });
    connect(m_finish, &QAbstractButton::clicked, this, &PracticeTestSessionView::requestFinish);
    // The buttons were made with default styles; their colours are first set here, once both
    // exist.
    refreshButtonStyles();
    return navigation;
}

void PracticeTestSessionView::refreshButtonStyles()
{
    // The colours of Next are fixed values taken from the current colour scheme, so they have to
    // be worked out again when it changes; changeEvent() does that.
    const ColorScheme scheme = colorSchemeOf(this);
    m_next->setButtonStyle(QuizPrimaryButtonStyle{TovanPalette::color(SemanticColor::label, scheme), quizWindowBackground(scheme)});
    m_finish->setButtonStyle(QuizPrimaryButtonStyle{quizAccentRed(), QColor(Qt::white)});
}

// ---- Actions ------------------------------------------------------------------------------------------

void PracticeTestSessionView::requestFinish()
{
    if (!m_model)
        return;
    // With nothing left unanswered the test is finished at once. Otherwise only the count is
    // stored, which opens the confirmation through refreshConfirmation(), and nothing is finished
    // until the learner confirms there.
    const qint64 unanswered = m_model->unansweredCount();
    if (unanswered < 1) {
        resetRetry();
        // False marks a finish the learner pressed for; tick() passes true for the automatic one.
        async::detach(m_model->finish(false));
        return;
    }
    m_model->setFinishConfirmationUnansweredCount(unanswered);
}

void PracticeTestSessionView::dismissFinishConfirmation()
{
    // Nothing is written when no confirmation is open, so a stray call leaves the model alone.
    if (m_model && m_model->finishConfirmationUnansweredCount())
        m_model->setFinishConfirmationUnansweredCount(std::nullopt);
}

// Puts the automatic finish back to its first state: shortest delay, no wait, not halted. It is
// for a finish the learner asked for and for a change of attempt. tick() must not call it, or the
// delay would never grow.
void PracticeTestSessionView::resetRetry()
{
    m_retryDelay = kFirstRetryDelay;
    m_retryNotBefore.reset();
    m_autoHalted = false;
}

void PracticeTestSessionView::finishingChanged()
{
    // This runs both when a finish starts and when it ends. The button has to follow either way,
    // while the retry bookkeeping below is for the end alone.
    refreshNavigation();
    if (!m_model || m_model->isFinishing())
        return;
    const std::optional<WorkspaceQuizzesModel::FinishFailure> failure = m_model->lastFinishFailure();
    if (!failure)
        return;
    // Grading itself failed or never ended: finishing again by itself would only repeat that.
    if (*failure != WorkspaceQuizzesModel::FinishFailure::request) {
        // Stays set until resetRetry(), so tick() starts no further finish for this attempt until
        // the learner presses for one.
        m_autoHalted = true;
        return;
    }
    // The wait uses the delay as it stands, and only then is the delay doubled. Starting from a
    // delay d, failures in a row wait d, 2d, 4d and so on, up to kLongestRetryDelay.
    if (m_clock)
        m_retryNotBefore = m_clock->now() + m_retryDelay;
    // std::min needs both arguments in one type, so the duration type is named explicitly.
    m_retryDelay = std::min<std::chrono::nanoseconds>(m_retryDelay * 2, kLongestRetryDelay);
}

void PracticeTestSessionView::sessionChanged()
{
    // A session that goes away counts as a change too, as the attempt then becomes empty. A new
    // state of the same attempt leaves the retry wait and the halt in force.
    const std::optional<QUuid> attempt = m_model && m_model->session() ? std::optional(m_model->session()->attempt.id) : std::nullopt;
    if (attempt != m_attemptID) {
        m_attemptID = attempt;
        resetRetry();
    }
    // The current item may have the same id but new content. Forgetting it makes refreshItem() set
    // the question and the choices anew.
    m_shownItemID.reset();
    refreshAll();
}

void PracticeTestSessionView::tick()
{
    if (!m_model)
        return;
    // The time is read once per tick, so the countdown on screen and the decision to finish below
    // rest on the same moment.
    m_now = m_model->now();
    refreshCountdown();
    // The automatic finish is held off away from the practice test route, once the model has
    // started one, and after a failure that trying again would only repeat. The countdown above is
    // redrawn all the same.
    if (m_model->route() != WorkspaceQuizRoute::practiceTest || m_model->autoFinishStarted() || m_autoHalted)
        return;
    const std::optional<qint64> remaining = m_model->remainingSeconds(m_now);
    if (!remaining || *remaining != 0)
        return;
    // The wait is measured on m_clock, the clock that set it, and not on m_now. Ticks inside the
    // wait return here, and the first one at or after its end goes on.
    if (m_retryNotBefore && m_clock && m_clock->now() < *m_retryNotBefore)
        return;
    // The wait is used up before the new try starts; if that fails as well, finishingChanged()
    // sets the next one.
    m_retryNotBefore.reset();
    async::detach(m_model->finish(true));
}

bool PracticeTestSessionView::isTicking() const { return m_tick.isPending(); }

void PracticeTestSessionView::scheduleTick()
{
    if (!m_clock)
        return;
    // Asks for one tick. runTick() asks for the next, and the handle kept in m_tick lets
    // hideEvent() cancel the one still waiting.
    m_tick = m_clock->schedule(kTickInterval, [this] { runTick(); });
}

void PracticeTestSessionView::runTick()
{
    tick();
    // Checked after the tick, because its work may lead to the view being hidden. Scheduling
    // regardless would start again what hideEvent() has just cancelled.
    if (m_tickRunning)
        scheduleTick();
}

void PracticeTestSessionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt can send a show event again without a hide event of the view in between; a running series
    // of ticks is left as it is.
    if (m_tickRunning)
        return;
    m_tickRunning = true;
    // One tick straight away, so that the time is right as the view appears and not only after the
    // first interval.
    tick();
    scheduleTick();
}

void PracticeTestSessionView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The flag stops runTick() from scheduling again and the cancel drops the tick already
    // waiting. While the view is hidden these ticks neither redraw the countdown nor finish the
    // test; the next show catches up at once.
    m_tickRunning = false;
    m_tick.cancel();
}

void PracticeTestSessionView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_confirmation->setGeometry(rect());
}

void PracticeTestSessionView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Only the button colours are stored and need setting again; the bar, the card, the frame and
    // the rows look theirs up each time they paint. The event can also arrive before
    // buildNavigation() has made the buttons.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        if (m_next)
            refreshButtonStyles();
}

// ---- Redrawing ----------------------------------------------------------------------------------------

void PracticeTestSessionView::refreshAll()
{
    // The choices, the editor and the error line are missing here because refreshContent()
    // refreshes them through refreshItem() when an item is available.
    refreshHeader();
    refreshBadge();
    refreshCountdown();
    refreshProgress();
    refreshContent();
    refreshNavigation();
    refreshConfirmation();
}

void PracticeTestSessionView::refreshHeader()
{
    // An optional and nullopt in one conditional give a temporary optional; binding it to a const
    // reference keeps it alive to the end of the function.
    const auto& session = m_model ? m_model->session() : std::nullopt;
    m_header->setTitle(session ? session->quiz.title : QStringLiteral("Practice test"));
    const qint64 index = m_model ? m_model->currentIndex() : 0;
    // The model counts items from 0 and the learner from 1: index 2 in a test of 8 reads "3 of 8".
    m_header->captionLabel()->setText(
        QStringLiteral("Practice test · %1 of %2").arg(QString::number(index + 1), QString::number(session ? session->items.size() : 0)));
}

void PracticeTestSessionView::refreshBadge()
{
    const PracticeDraftSaveState state = m_model ? m_model->draftSaveState() : PracticeDraftSaveState::saved;
    QString text;
    SemanticColor ink = SemanticColor::secondaryLabel;
    QString symbol = QStringLiteral("square.and.arrow.down");
    // Only the saved state changes the symbol; the others keep the one set above. A failed save
    // and an out-of-date draft look the same here.
    switch (state) {
    case PracticeDraftSaveState::saved:
        text = QStringLiteral("Saved");
        symbol = QStringLiteral("checkmark");
        break;
    case PracticeDraftSaveState::saving:
        text = QStringLiteral("Saving…");
        ink = SemanticColor::orange;
        break;
    case PracticeDraftSaveState::unsaved:
        text = QStringLiteral("Unsaved");
        ink = SemanticColor::orange;
        break;
    case PracticeDraftSaveState::failed:
    case PracticeDraftSaveState::outOfDate:
        text = QStringLiteral("Not saved");
        ink = SemanticColor::red;
        break;
    }
    // While saving, the spinner stands in for the symbol, so the symbol chosen above does not show
    // in that state.
    const bool saving = state == PracticeDraftSaveState::saving;
    m_badgeSpinner->setVisible(saving);
    m_badgeSpinner->setColor(quizLook::role(ink, this));
    m_badgeSymbol->setVisible(!saving);
    m_badgeSymbol->setSymbolName(symbol);
    m_badgeSymbol->setInk(ink);
    m_badgeText->setInk(ink);
    m_badgeText->setText(text);
}

void PracticeTestSessionView::refreshCountdown()
{
    const std::optional<qint64> remaining = m_model ? m_model->remainingSeconds(m_now) : std::nullopt;
    const QString text = timerText(remaining);
    // A tick that leaves the shown second unchanged does not touch the label, which spares a
    // relayout.
    if (m_countdown->text() != text)
        m_countdown->setText(text);
    const SemanticColor ink = remaining && *remaining == 0 ? SemanticColor::red : SemanticColor::label;
    // The label and the clock symbol change colour together, so the label's ink answers for both.
    if (m_countdown->ink() != ink) {
        m_countdown->setInk(ink);
        m_clockSymbol->setInk(ink);
    }
    // The answer area changes only when the time runs out (or comes back with a new deadline).
    if (isTimeUp() != m_timeUpShown)
        refreshAnswerArea();
}

void PracticeTestSessionView::refreshProgress()
{
    static_cast<practicetestsessionview_detail::ProgressBar*>(m_progress)->setFraction(m_model ? progressFraction(*m_model) : 0);
    const qint64 answered = m_model ? m_model->answeredCount() : 0;
    const qint64 items = m_model && m_model->session() ? m_model->session()->items.size() : 0;
    // The bar is only painted, so the count in its name is what a screen reader can tell of it.
    m_progress->setAccessibleName(QStringLiteral("%1 of %2 answered").arg(QString::number(answered), QString::number(items)));
}

void PracticeTestSessionView::refreshContent()
{
    // All three are needed: a session may be there while no item is current, and refreshItem()
    // reads the item without checking.
    const bool available = m_model && m_model->session() && m_model->currentItem();
    m_empty->setVisible(!available);
    m_page->setVisible(available);
    if (!available) {
        const auto& error = m_model ? m_model->sessionError() : std::nullopt;
        m_empty->setDescription(error ? *error : QStringLiteral("The saved test is unavailable."));
        // Forgotten so that the item is set up in full when it becomes available again, even if it
        // is the same one.
        m_shownItemID.reset();
        return;
    }
    refreshItem();
}

void PracticeTestSessionView::refreshItem()
{
    const QuizSessionItem* item = m_model->currentItem();
    // The question, the rows and the scroll position are set only when the item changes. Other
    // refreshes, such as after an error, must not make the rows again or throw the learner back to
    // the top.
    if (!m_shownItemID || *m_shownItemID != item->id) {
        m_shownItemID = item->id;
        m_typeLabel->setText(itemTypeLabel(item->type).toUpper());
        const ShownText question = shownText(item->question, quizSession::shownQuestionLength);
        m_question->setText(question.text);
        QStringList cuts;
        if (question.cut)
            cuts.append(quizSession::questionCutNotice(item->question.size()));
        // Cleared whatever the new type is, as a written question after a multiple-choice one
        // would otherwise keep the old rows.
        m_choiceFill->clear();
        if (item->type == QuizItemType::multipleChoice) {
            // Rows are made for the first shownChoiceCount choices at most; when that leaves some
            // out, a notice gives the full number.
            const qsizetype shownChoices = std::min(item->choices.size(), quizSession::shownChoiceCount);
            if (shownChoices < item->choices.size())
                cuts.append(quizSession::choicesCutNotice(item->choices.size()));
            // One notice covers every shortened choice, so the search stops at the first one
            // found. Choices that get no row are not looked at.
            bool choiceCut = false;
            for (qsizetype i = 0; i < shownChoices && !choiceCut; ++i)
                choiceCut = shownText(item->choices.at(i), quizSession::shownChoiceLength).cut;
            if (choiceCut)
                cuts.append(quizSession::choiceTextCutNotice());
            m_choiceFill->fill(m_choices, item->choices, shownChoices);
        }
        // The choices are made again for each item: Tab reaches them before the buttons under them.
        tabOrder::arrange({m_card, m_navigation});
        m_cutNotice->setText(cuts.join(u'\n'));
        m_cutNotice->setVisible(!cuts.isEmpty());
        m_editorFrame->setFixedHeight(item->type == QuizItemType::explain ? kExplainEditorHeight : kShortAnswerEditorHeight);
        m_page->verticalScrollBar()->setValue(0);
    }
    // These run even for an unchanged item, as the phase, the draft or the error may have changed
    // while the question stayed the same.
    refreshAnswerArea();
    refreshChoices();
    refreshEditor();
    refreshError();
}

void PracticeTestSessionView::refreshAnswerArea()
{
    // Stores the plain result of isTimeUp(), not whether the panel is visible, because
    // refreshCountdown() compares the two. If grading were mixed in, the values would differ
    // throughout grading after the time ran out, and each tick would redraw this area.
    m_timeUpShown = isTimeUp();
    const QuizSessionItem* item = m_model ? m_model->currentItem() : nullptr;
    const bool grading = isGrading();
    // Grading goes before time up. At most one of the two panels, the editor and the choices is
    // visible; without an item the last two are both hidden.
    const bool timeUp = !grading && m_timeUpShown;
    const bool answering = item && !grading && !timeUp;
    m_gradingPanel->setVisible(grading);
    m_timeUpPanel->setVisible(timeUp);
    m_editorFrame->setVisible(answering && item->type != QuizItemType::multipleChoice);
    m_choices->setVisible(answering && item->type == QuizItemType::multipleChoice);
}

void PracticeTestSessionView::refreshChoices()
{
    // A written question has no rows, so there is nothing to mark.
    if (m_choiceFill->rows().isEmpty() || !m_model)
        return;
    const QString selected = m_model->currentDraft().selectedChoice;
    for (PracticeTestChoiceRow* row : choiceRows())
        row->setSelected(!selected.isEmpty() && row->choice() == selected);
}

void PracticeTestSessionView::refreshEditor()
{
    if (!m_model || !m_model->currentItem() || m_model->currentItem()->type == QuizItemType::multipleChoice)
        return;
    const QString wanted = m_model->currentDraft().responseText;
    // This ends the round trip of an edit: the text goes to the model, draftsChanged leads back
    // here, and the editor already shows it. Writing it again on every key would disturb the
    // cursor.
    if (m_longText->showsIn(m_editor, wanted))
        return;
    // Only text that differs is written back, and the cursor stays where it was (or at the end).
    m_syncingEditor = true;
    // Read before the new text goes in, since replacing the text moves the cursor.
    const int position = m_editor->textCursor().position();
    m_longText->showIn(m_editor, wanted);
    QTextCursor cursor = m_editor->textCursor();
    // The document counts a closing paragraph mark as a character, so the last place for the
    // cursor is one less than the count. With "abc" the count is 4, and a cursor formerly at 10
    // goes to 3.
    cursor.setPosition(std::min<int>(position, int(m_editor->document()->characterCount() - 1)));
    m_editor->setTextCursor(cursor);
    m_syncingEditor = false;
}

void PracticeTestSessionView::refreshError()
{
    const auto& error = m_model ? m_model->sessionError() : std::nullopt;
    // The line appears under the card while focus stays where the learner pressed: it says itself
    // as it appears or changes.
    const bool news = error && (m_errorRow->isHidden() || m_error->text() != *error);
    // Whether the error is news was settled above, before this line and the next overwrite what it
    // was compared with. When an error is cleared only the row is hidden, so the same words
    // appearing later count as news again.
    m_errorRow->setVisible(error.has_value());
    if (error)
        m_error->setText(*error);
    if (news)
        tellError();
}

// Every announcement of the error has to pass through here to be counted: the handler of Save &
// exit compares the count before and after to avoid telling the same error twice. It reads the
// label, so the text must already be set.
void PracticeTestSessionView::tellError()
{
    ++m_errorsTold;
    TovanAnnouncer::shared().announce(m_error, m_error->text());
}

void PracticeTestSessionView::refreshNavigation()
{
    const qint64 items = m_model && m_model->session() ? m_model->session()->items.size() : 0;
    const qint64 index = m_model ? m_model->currentIndex() : 0;
    const bool grading = isGrading();
    // With 8 items the last index is 7. With no items at all the test also holds, so Finish is
    // shown and not Next.
    const bool last = index >= items - 1;
    m_previous->setEnabled(index > 0 && !grading);
    m_next->setVisible(!last);
    m_next->setEnabled(!grading);
    m_finish->setVisible(last);
    // One finish of the attempt at a time: a second press while the first saves would finish twice.
    m_finish->setEnabled(!grading && !(m_model && m_model->isFinishing()));
    // Saving the finish only disables the button; the busy look and the "Grading…" text wait until
    // the model's phase is grading.
    m_finish->setBusy(grading);
    m_finish->setText(grading ? QStringLiteral("Grading…") : QStringLiteral("Finish test"));
    m_answered->setText(QStringLiteral("%1 of %2 answered")
                            .arg(QString::number(m_model ? m_model->answeredCount() : 0), QString::number(items)));
}

void PracticeTestSessionView::refreshConfirmation()
{
    const std::optional<qint64> count = m_model ? m_model->finishConfirmationUnansweredCount() : std::nullopt;
    // The count in the model alone decides whether the confirmation is open: a value presents it
    // with that number, and none dismisses it.
    if (count) {
        // Sized just before it is presented, so it covers the view even if no resize has come
        // since it was made.
        m_confirmation->setGeometry(rect());
        m_confirmation->present(unansweredMessage(*count));
    } else {
        m_confirmation->dismiss();
    }
}

} // namespace tovan
