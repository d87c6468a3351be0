/*
 * Shows the model's current quiz item and turns clicks into calls on the model. The constructor
 * builds the whole widget tree once and ties the model's change signals to refresh(), which reads
 * the state again from the start; the click handlers change no widget themselves. m_shown
 * remembers what the card was last built for, so the card is rebuilt only for another item,
 * position or graded state, while the draft, the error and the footer are set on each refresh that
 * has an item. Colours stored in buttons are renewed apart from this, through changeEvent.
 */
#include "assessments/view/QuizSessionView.h"

#include "assessments/model/QuizSessionPresentation.h"
#include "assessments/model/WorkspaceQuizzesModel.h"
#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizColors.h"
#include "assessments/view/QuizItemCard.h"
#include "assessments/view/QuizLabel.h"
#include "assessments/view/QuizScreenParts.h"
#include "foundation/Async.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/FocusHoldingButton.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TabOrder.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace tovan {

namespace {
namespace quizsessionview_detail {

// The header's own surface.
class HeaderBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), quizLook::role(SemanticColor::windowBackground, this));
    }
};

void setInk(QWidget* widget, const QColor& color)
{
    // Starts from the widget's own palette so its other roles stay as they are.
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

} // namespace quizsessionview_detail
} // namespace


QuizProgressBar::QuizProgressBar(QWidget* parent) : QWidget(parent) { setFixedSize(kWidth, kHeight); }

void QuizProgressBar::setProgress(double progress)
{
    // refreshHeader sets the value on every refresh, so an unchanged one must not cost a repaint.
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
}

void QuizProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(kit::capsule(QRectF(rect())), quizLook::role(SemanticColor::secondaryLabel, this, 0.13));
    // At 0 only the pale track is drawn. The value is a share of the width and is used as given,
    // so it should stay within 0 to 1: 0.25 fills 130 × 0.25 = 32.5.
    if (m_progress > 0)
        p.fillPath(kit::capsule(QRectF(0, 0, width() * m_progress, height())), quizLook::role(SemanticColor::purple, this));
}

QuizSessionView::QuizSessionView(WorkspaceQuizzesModel* model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("quizSessionView"));
    auto* screen = new QVBoxLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->setSpacing(0);

    auto* header = new quizsessionview_detail::HeaderBar(this);
    header->setFixedHeight(kHeaderHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 0, 24, 0);
    headerRow->setSpacing(18);
    m_end = new QPushButton(QStringLiteral("End session"), header);
    m_end->setFlat(true);
    m_end->setAutoDefault(false);
    m_end->setFont(TovanFonts::font(TextStyle::subheadline, FontWeight::semibold));
    applyPointingHandCursor(m_end);
    connect(m_end, &QPushButton::clicked, this, [this] {
        // m_model is a QPointer and turns null if the model is destroyed before this view, so each
        // handler tests it at the time of the click.
        if (m_model)
            m_model->returnToList();
    });
    headerRow->addWidget(m_end);
    headerRow->addWidget(new QuizDivider(Qt::Vertical, 25, header));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new QuizLabel(QString(), TovanFonts::font(TextStyle::headline), SemanticColor::label, header);
    titles->addWidget(m_title);
    titles->addWidget(new QuizLabel(QStringLiteral("Immediate feedback"), TovanFonts::font(TextStyle::caption),
                                    SemanticColor::secondaryLabel, header));
    // The titles take the spare width, which keeps the position and its bar at the right edge.
    headerRow->addLayout(titles, 1);
    auto* position = new QVBoxLayout;
    position->setSpacing(5);
    QFont positionFont = TovanFonts::font(TextStyle::caption, FontWeight::bold);
    m_position = new QuizLabel(QString(), positionFont, SemanticColor::label, header);
    m_position->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_progress = new QuizProgressBar(header);
    position->addStretch(1);
    position->addWidget(m_position, 0, Qt::AlignRight);
    position->addWidget(m_progress, 0, Qt::AlignRight);
    position->addStretch(1);
    headerRow->addLayout(position);
    screen->addWidget(header);
    screen->addWidget(new QuizDivider(Qt::Horizontal, 0, this));

    m_unavailable = new ContentUnavailableView(QStringLiteral("Couldn\u2019t open this quiz"),
                                               QStringLiteral("exclamationmark.triangle"), QString(), this);
    // It stands for a quiz that could not open: told as it appears, focus being elsewhere.
    m_unavailable->setToldWhenShown(true);
    // This view and the scroll area below share the same place with equal stretch; refresh() shows
    // one and hides the other.
    screen->addWidget(m_unavailable, 1);

    m_scroll = new QScrollArea(this);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    m_scroll->setAccessibleName(QStringLiteral("Quiz"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so no sideways bar is needed, and it grows to at
    // least the viewport's height, which gives the stretches around the card room to centre it.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's colour behind the card shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("quizSessionContent"));
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(24, 28, 24, 28);
    outer->setSpacing(0);
    m_column = new QWidget(content);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    QuizItemCard::Actions actions;
    actions.choose = [this](const QString& choice) {
        if (m_model)
            m_model->updateQuizChoice(choice);
    };
    actions.write = [this](const QString& text) {
        if (m_model)
            m_model->updateQuizResponse(text);
    };
    actions.exploreGap = [this](const QuizGapAction& gap) {
        // The model may have no handler for this, so the function is tested before it is called.
        if (m_model && m_model->exploreGap())
            m_model->exploreGap()(gap);
    };
    // The card's own shadow room lies outside the card's 760.
    m_card = new QuizItemCard(std::move(actions), m_column);
    column->addWidget(m_card);

    m_footer = new QWidget(m_column);
    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(10);
    m_previous = new QuizButton(QuizSecondaryButtonStyle{}, QStringLiteral("Previous"), m_footer);
    // Both wait out their check disabled, with the keyboard still on them: a failed check is sent
    // again by the same key.
    m_skip = new FocusHoldingButton<QPushButton>(QStringLiteral("Skip"), m_footer);
    m_skip->setFlat(true);
    m_skip->setAutoDefault(false);
    m_skip->setFont(TovanFonts::font(TextStyle::subheadline, FontWeight::semibold));
    m_check = new FocusHoldingButton<QuizButton>(QuizPrimaryButtonStyle{}, QStringLiteral("Check answer"), m_footer);
    m_next = new QuizButton(QuizPrimaryButtonStyle{}, QStringLiteral("Next"), m_footer);
    // So does Finish: a failed finish is pressed again by the same key.
    m_finish = new FocusHoldingButton<QuizButton>(QuizPrimaryButtonStyle{}, QString(), m_footer);
    for (QWidget* button : {static_cast<QWidget*>(m_previous), static_cast<QWidget*>(m_skip),
                            static_cast<QWidget*>(m_check), static_cast<QWidget*>(m_next), static_cast<QWidget*>(m_finish)})
        applyPointingHandCursor(button);
    footer->addWidget(m_previous);
    footer->addStretch(1);
    footer->addWidget(m_skip);
    footer->addWidget(m_check);
    footer->addWidget(m_next);
    footer->addWidget(m_finish);
    column->addWidget(m_footer);

    connect(m_previous, &QAbstractButton::clicked, this, [this] {
        // No bounds check here: refreshFooter disables Previous at index 0, and shows Next only
        // before the last item.
        if (m_model)
            m_model->goToQuizItem(m_model->currentIndex() - 1);
    });
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->goToQuizItem(m_model->currentIndex() + 1);
    });
    connect(m_finish, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            async::detach(m_model->finishQuiz());
    });
    connect(m_check, &QAbstractButton::clicked, this, [this] {
        // Check and Skip make the same call and differ only in this flag, which is true for a
        // skip. Both are therefore hidden once the item is graded.
        if (m_model)
            async::detach(m_model->checkAnswer(false));
    });
    connect(m_skip, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            async::detach(m_model->checkAnswer(true));
    });

    // The card takes the width up to its cap; what is left is shared on both sides.
    m_column->setMaximumWidth(kMaximumWidth + 2 * quizItemCardShadowRoom);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The same room as on the card's sides, so the buttons line up with the card's visible edges
    // and not with its shadow.
    m_footer->setContentsMargins(quizItemCardShadowRoom, 0, quizItemCardShadowRoom, 0);
    auto* across = new QHBoxLayout;
    across->setSpacing(0);
    across->addStretch(1);
    // The stretch of 1000 against 1 on each side gives the column nearly all the width until it
    // meets its maximum; in a row 500 wide each side gets only about half a pixel. Equal stretches
    // would leave it a third.
    across->addWidget(m_column, 1000);
    across->addStretch(1);
    outer->addStretch(1);
    outer->addLayout(across);
    outer->addStretch(1);
    // The content was made without a parent; from here the scroll area owns it.
    m_scroll->setWidget(content);
    screen->addWidget(m_scroll, 1);

    if (m_model) {
        // Any of these leads to the same full refresh, so refresh() has to bear being run several
        // times in a row for one change in the model.
        for (auto signal : {&WorkspaceQuizzesModel::sessionChanged, &WorkspaceQuizzesModel::currentIndexChanged,
                            &WorkspaceQuizzesModel::feedbackByItemChanged, &WorkspaceQuizzesModel::draftsChanged,
                            &WorkspaceQuizzesModel::phaseChanged, &WorkspaceQuizzesModel::sessionErrorChanged,
                            &WorkspaceQuizzesModel::finishingChanged, &WorkspaceQuizzesModel::lastFinishFailureChanged})
            connect(m_model, signal, this, &QuizSessionView::refresh);
    }
    // Both calls need the finished tree, since the pointers to the child widgets have no value
    // until they are assigned above.
    refreshStyles();
    refresh();
}

QString QuizSessionView::titleText() const { return m_title->text(); }
QString QuizSessionView::positionText() const { return m_position->text(); }
// isHidden() rather than isVisible(), so the answer also holds before the window itself is on
// screen.
ContentUnavailableView* QuizSessionView::unavailableView() const { return m_unavailable->isHidden() ? nullptr : m_unavailable; }

void QuizSessionView::refreshHeader()
{
    // A pointer to the optional, which keeps two cases apart: null without a model, and an empty
    // optional without a session.
    const auto* session = m_model ? &m_model->session() : nullptr;
    const bool hasSession = session && session->has_value();
    m_title->setText(hasSession && !(*session)->quiz.title.isEmpty() ? (*session)->quiz.title : QStringLiteral("Quiz"));
    const qint64 items = hasSession ? (*session)->items.size() : 0;
    const qint64 index = m_model ? m_model->currentIndex() : 0;
    m_position->setText(quizSession::positionText(index, items));
    // hasSession is true only with a model, so m_model needs no second test. Without a current
    // item the bar is empty.
    m_progress->setProgress(hasSession && m_model->currentItem() ? quizSession::progress(index, items) : 0);
}

void QuizSessionView::refresh()
{
    refreshHeader();
    // The pointer is used within this call only; m_shown keeps the item's id instead.
    const QuizSessionItem* item = m_model && m_model->session() ? m_model->currentItem() : nullptr;
    if (!item) {
        // Forgetting the last item forces a rebuild when one shows again, and keeps an item that
        // returns already graded from being taken for a new verdict.
        m_shown.reset();
        const std::optional<QString> error = m_model ? m_model->sessionError() : std::nullopt;
        m_unavailable->setDescription(error.value_or(QStringLiteral("The saved quiz is unavailable.")));
        m_unavailable->show();
        m_scroll->hide();
        return;
    }
    m_unavailable->hide();
    m_scroll->show();
    const std::optional<QuizResponseResult> result = m_model->currentFeedback();
    const Shown shown{true, item->id, m_model->currentIndex(), result.has_value()};
    // An empty m_shown differs from any value, so the first item is always built. Typing leaves
    // id, index and graded state equal and the card stands; a verdict turns {id, 2, false} into
    // {id, 2, true} and rebuilds it.
    const bool rebuilt = m_shown != shown;
    // Where the keyboard was as the verdict came: on "Check answer", on the card it rebuilds, or
    // (the button hidden) nowhere.
    QWidget* focus = QApplication::focusWidget();
    // Has to be worked out before the card is rebuilt and the footer hides buttons, as both can
    // take the focus away. Focus on a visible widget outside this view gives false and is left
    // where it is.
    const bool focusHere = !focus || !focus->isVisible() || isAncestorOf(focus);
    bool verdictArrived = false;
    if (rebuilt) {
        // A verdict that arrives on the item shown is read out; an item opened already graded is not.
        verdictArrived = result && m_shown && m_shown->itemID == item->id && !m_shown->graded;
        m_card->showItem(*item, result);
        // Stored only after the test for a new verdict, which needs the previous value.
        m_shown = shown;
        if (verdictArrived)
            TovanAnnouncer::shared().announce(
                this, QStringLiteral("%1. %2").arg(quizSession::verdictOf(result->result).title, result->feedback));
    }
    // Comes after showItem, so a card just rebuilt gets the draft too.
    m_card->showDraft(m_model->currentDraft());
    // A failed finish is told on the graded last item, where the learner pressed it.
    m_card->showError(m_model->sessionError(), m_model->lastFinishFailure().has_value());
    // Sets which buttons show, so it must run before the layout pass and the choice of focus
    // below.
    refreshFooter();
    // The card's rows are made again for each item: Tab reaches them before the buttons under them.
    if (rebuilt)
        tabOrder::arrange({m_card, m_footer});
    // Laid out now, so the new item and its footer are where they are drawn before the next turn of
    // the loop.
    if (rebuilt && isVisible())
        for (QWidget* level : {m_scroll->widget(), m_column, static_cast<QWidget*>(m_card), m_footer})
            if (QLayout* layout = level->layout())
                layout->activate();
    // Graded, the choices are disabled and "Check answer" is gone: focus goes on to what comes next.
    if (verdictArrived && focusHere && isVisible()) {
        // refreshFooter has left one of the two showing: in a quiz of 5 it is Next at index 2 and
        // Finish at index 4. isVisible() is also false under a hidden window, hence the test of
        // the view itself above.
        KeyboardFocusRing::giveFocusAsLastPressed(m_next->isVisible() ? static_cast<QWidget*>(m_next) : m_finish);
    }
}

void QuizSessionView::refreshFooter()
{
    const QuizSessionItem* item = m_model ? m_model->currentItem() : nullptr;
    if (!item)
        return;
    const bool graded = m_model->currentFeedback().has_value();
    const bool submitting = m_model->phase().is(WorkspaceQuizzesPhase::Case::submittingAnswer);
    // Reads the session without a test: refresh() gets here only with a session and a current
    // item.
    const qint64 items = m_model->session()->items.size();
    // With 5 items index 4 is the last; with a single item index 0 is already, so Next never shows
    // there.
    const bool last = m_model->currentIndex() >= items - 1;
    m_previous->setEnabled(m_model->currentIndex() > 0);
    m_skip->setVisible(!graded);
    m_check->setVisible(!graded);
    m_next->setVisible(graded && !last);
    m_finish->setVisible(graded && last);
    // A check of this item already out decides its grade: a skip now would grade it twice.
    m_skip->setEnabled(!m_model->isChecking(item->id));
    // Check waits on the model's phase as a whole, whereas Skip above looks at this item alone. It
    // also needs a draft that is complete for the item's type.
    m_check->setEnabled(!submitting && quizSession::isAnswerComplete(item->type, m_model->currentDraft()));
    m_check->setBusy(submitting);
    m_check->setText(submitting ? QStringLiteral("Checking\u2026") : QStringLiteral("Check answer"));
    m_finish->setText(quizSession::finishLabel(m_model->supportedCount(), items));
    // Disabled while a finish is under way, so a second press cannot start another.
    m_finish->setEnabled(!m_model->isFinishing());
}

void QuizSessionView::refreshStyles()
{
    // Should a setter below bring a palette change back to this view, changeEvent ignores it
    // instead of starting over.
    m_refreshingStyles = true;
    // The style and the icon below carry finished colours, which do not follow a change of scheme
    // the way roles looked up in paintEvent do; they have to be made again each time.
    const QuizPrimaryButtonStyle primary{quizLook::role(SemanticColor::label, this), quizWindowBackground(colorSchemeOf(this))};
    m_check->setButtonStyle(primary);
    m_next->setButtonStyle(primary);
    m_finish->setButtonStyle(primary);
    m_end->setIcon(TovanSymbols::icon(QStringLiteral("xmark"), quizLook::role(SemanticColor::label, this)));
    quizsessionview_detail::setInk(m_skip, quizLook::role(SemanticColor::secondaryLabel, this));
    m_refreshingStyles = false;
}

void QuizSessionView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A change of the view's own palette and one of the application's both lead here, as either
    // can alter the resolved colours.
    if (!m_refreshingStyles && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange))
        refreshStyles();
}

void QuizSessionView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), quizLook::role(SemanticColor::windowBackground, this));
}

} // namespace tovan
