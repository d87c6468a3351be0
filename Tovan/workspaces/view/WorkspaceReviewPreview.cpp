/*
 * Shows one flashcard at a time for quick recall: a question, an answer revealed on request, and a
 * button that moves on. The model supplies the cards; the deck is built from their shuffled ids
 * and tracks the position and whether the answer shows. Model changes and button clicks take the
 * same path: they update the deck, then apply() looks the current card up again and refreshes the
 * widgets from it. The widgets are built once in the constructor and afterwards shown, hidden or
 * refilled. The small classes at the top paint the custom parts and the answer's entrance.
 */
#include "workspaces/view/WorkspaceReviewPreview.h"

#include "review/model/WorkspaceReviewModel.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanTextBlock.h"
#include "ui-kit/WrappedTextLines.h"
#include "workspaces/model/WorkspaceOverviewFacts.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace tovan {

namespace {
namespace reviewpreview_detail {

// Tracking is an absolute distance, not a percentage of the glyph width: 1.2 adds 1.2 pixels after
// each letter whatever the size of the style.
QFont trackedFont(TextStyle style, FontWeight weight, double tracking)
{
    QFont f = TovanFonts::font(style, weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

// A borderless text button ("Open Review").
class PlainTextButton final : public QAbstractButton {
public:
    PlainTextButton(const QString& text, QWidget* parent) : QAbstractButton(parent)
    {
        setText(text);
        setFocusPolicy(Qt::TabFocus);
        applyPointingHandCursor(this);
    }
    // Hides QWidget::font(), so sizeHint() and paintEvent() measure and draw with the same font; a
    // font set on the widget has no effect.
    static QFont font() { return TovanFonts::font(TextStyle::caption, FontWeight::semibold); }
    QSize sizeHint() const override
    {
        const QFontMetricsF m(font());
        // Fractions round up so the text is not cut: an advance of 70.3 gives 71 + 2 = 73 pixels
        // of width.
        return {int(std::ceil(m.horizontalAdvance(text()))) + 2, int(std::ceil(m.height())) + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(TovanPalette::secondaryLabel());
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

// Wrapped text cut after a number of lines, the last one ending in "…".
class LimitedLinesText final : public QWidget {
public:
    LimitedLinesText(QFont font, int maxLines, QWidget* parent) : QWidget(parent), m_font(std::move(font)), m_maxLines(maxLines)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString text() const { return m_text; }
    // Wraps at the current width, so the result means something only once a layout has sized the
    // widget.
    int lineCount() const { return int(kit::wrappedTextLines(m_text, m_font, width(), m_maxLines).size()); }
    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        // The height depends on the text, so the layout has to ask again; update() alone would
        // repaint inside the old height.
        updateGeometry();
        update();
    }
    // Makes the layout call heightForWidth() without a height-for-width flag in the size policy.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int lines = int(kit::wrappedTextLines(m_text, m_font, width, m_maxLines).size());
        // Rounds up after multiplying, not per line: three lines of 17.6 give 52.8 and so 53
        // pixels, not 54.
        return int(std::ceil(lines * QFontMetricsF(m_font).lineSpacing()));
    }
    QSize sizeHint() const override { return {240, heightForWidth(240)}; }
    // One line is the least height a layout may squeeze this to, however long the text is.
    QSize minimumSizeHint() const override { return {40, int(std::ceil(QFontMetricsF(m_font).lineSpacing()))}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(m_font);
        p.setPen(TovanPalette::label());
        const double line = QFontMetricsF(m_font).lineSpacing();
        double top = 0;
        // Must wrap with the same font and line limit as heightForWidth(), or the lines drawn
        // would not fit the height reserved for them.
        for (const QString& text : kit::wrappedTextLines(m_text, m_font, width(), m_maxLines)) {
            p.drawText(QRectF(0, top, width(), line), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            top += line;
        }
    }

private:
    QString m_text;
    QFont m_font;
    int m_maxLines;
};

// The answer's green panel with its accent bar along the leading edge.
class AnswerPanel final : public QWidget {
public:
    // Keeps the child layout off the panel's edge; painting uses the full rect and so still
    // reaches under the margins.
    explicit AnswerPanel(QWidget* parent) : QWidget(parent) { setContentsMargins(13, 13, 13, 13); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor green = TovanPalette::color(SemanticColor::green);
        const QPainterPath panel = kit::continuousRoundedRect(QRectF(rect()), 12);
        p.fillPath(panel, TovanPalette::withAlphaScaled(green, 0.07));
        // Without the clip the bar, which sits flush with the left edge, could stick out past the
        // rounded corners.
        p.setClipPath(panel);
        // The bar stops 8 pixels short of both ends, so a panel 100 high gets one of 84; below 16
        // the height is held at 0 instead of going negative.
        p.fillPath(kit::capsule(QRectF(0, 8, 3, std::max(0, height() - 16))), TovanPalette::withAlphaScaled(green, 0.55));
    }
};

// One of the two capsule buttons under the card.
class RecallButton final : public QAbstractButton {
public:
    enum class Kind { remember, reveal };
    RecallButton(Kind kind, QWidget* parent) : QAbstractButton(parent), m_kind(kind)
    {
        setFixedHeight(48);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::TabFocus);
        applyPointingHandCursor(this);
    }
    QSize sizeHint() const override { return {120, 48}; }
    // The answer shows: "I remember" is emphasised, the other is spent.
    void setAnswerVisible(bool visible)
    {
        m_answerVisible = visible;
        update();
    }
    // Limits mouse presses to the painted shape, so the empty corners of the rectangle do not
    // react.
    bool hitButton(const QPoint& pos) const override
    {
        return kit::capsule(QRectF(rect())).contains(QPointF(pos));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side keeps the one-pixel outline, which is centred on the path,
        // inside the widget: 120 by 48 becomes 119 by 47.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = kit::capsule(box);
        QColor ink;
        if (m_kind == Kind::remember) {
            if (m_answerVisible) {
                p.fillPath(shape, TovanPalette::label());
                // White reads on the light scheme's dark capsule; on the dark scheme's light one the
                // window colour does.
                ink = TovanPalette::isDark() ? TovanPalette::windowBackground() : QColor(Qt::white);
            } else {
                p.fillPath(shape, TovanPalette::withAlphaScaled(TovanPalette::secondaryLabel(), 0.10));
                ink = TovanPalette::secondaryLabel();
            }
        } else {
            p.fillPath(shape, TovanPalette::windowBackground());
            p.strokePath(shape, QPen(TovanPalette::withAlphaScaled(TovanPalette::secondaryLabel(), 0.25), 1));
            ink = TovanPalette::label();
        }
        p.setFont(TovanFonts::font(TextStyle::body, FontWeight::semibold));
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    Kind m_kind;
    bool m_answerVisible = false;
};

// The answer's entrance: it fades in while sliding down from one of its own heights above.
class RevealEffect final : public QGraphicsEffect {
public:
    explicit RevealEffect(QObject* parent) : QGraphicsEffect(parent) {}
    void setProgress(double progress)
    {
        m_progress = progress;
        update();
    }
    // Reserves one extra height above the source, where the picture starts its slide. A source
    // from 0 to 100 gets bounds from -100 to 100; with the plain rect the early frames would be
    // clipped.
    QRectF boundingRectFor(const QRectF& rect) const override { return rect.adjusted(0, -rect.height(), 0, 0); }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        // The offset receives the picture's top left corner, and NoPad keeps the pixmap to the
        // source without the extra space claimed in boundingRectFor().
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->save();
        painter->setOpacity(painter->opacity() * m_progress);
        // With a height of 100, progress 0.25 draws the picture 75 pixels up at a quarter of the
        // opacity; at 1 the shift is 0 and it lies exactly in place.
        painter->drawPixmap(QPointF(offset) + QPointF(0, -(1 - m_progress) * sourceBoundingRect().height()), picture);
        painter->restore();
    }

private:
    // Starting at 0 keeps the answer invisible if a paint comes before the first animation value.
    double m_progress = 0;
};

} // namespace reviewpreview_detail
} // namespace

// The model, the callback and the random generator may each be missing; the generator then falls
// back to the global one. A generator passed in is kept by pointer and used again on later
// shuffles, so it has to outlive this card.
WorkspaceReviewPreview::WorkspaceReviewPreview(WorkspaceReviewModel* model, std::function<void()> openReview,
                                               QWidget* parent, QRandomGenerator* random)
    : OverviewCard(parent), m_model(model), m_openReviewAction(std::move(openReview)),
      m_random(random ? random : QRandomGenerator::global())
{
    using namespace reviewpreview_detail;
    setPadding(16);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(9);
    // An empty placeholder that only reserves space in the header; paintEvent() draws the orb at
    // its geometry.
    m_orb = new QWidget(this);
    m_orb->setFixedSize(34, 34);
    m_orb->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->addWidget(m_orb, 0, Qt::AlignVCenter);
    header->addWidget(new TovanTextBlock(QStringLiteral("Review"),
                                         overviewTextStyle(TovanFonts::font(18, FontWeight::bold), SemanticColor::label, false),
                                         this),
                      0, Qt::AlignVCenter);
    header->addStretch(1);
    m_openReview = new PlainTextButton(QStringLiteral("Open Review"), this);
    header->addWidget(m_openReview, 0, Qt::AlignVCenter);
    layout->addLayout(header);
    connect(m_openReview, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function would throw.
        if (m_openReviewAction)
            m_openReviewAction();
    });
    layout->addWidget(new OverviewDivider(this));

    m_emptyState = new QWidget(this);
    auto* empty = new QVBoxLayout(m_emptyState);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->setSpacing(4);
    empty->addWidget(new TovanTextBlock(QStringLiteral("No flashcards yet"),
                                        overviewTextStyle(TovanFonts::font(TextStyle::headline)), m_emptyState));
    empty->addWidget(new TovanTextBlock(QStringLiteral("Answered questions from your notebooks will appear here."),
                                        overviewTextStyle(TovanFonts::font(TextStyle::body), SemanticColor::secondaryLabel),
                                        m_emptyState));
    layout->addWidget(m_emptyState);

    m_cardBlock = new QWidget(this);
    auto* block = new QVBoxLayout(m_cardBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(12);
    block->addWidget(new TovanTextBlock(QStringLiteral("REMEMBER THIS?"),
                                        overviewTextStyle(trackedFont(TextStyle::caption2, FontWeight::bold, 1.2), SemanticColor::tertiaryLabel, false),
                                        m_cardBlock));
    m_question = new LimitedLinesText(TovanFonts::font(TextStyle::headline), 4, m_cardBlock);
    block->addWidget(m_question);

    auto* panel = new AnswerPanel(m_cardBlock);
    // Maximum stops the panel from growing past its size hint when the card gets spare height.
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_answerBox = panel;
    auto* answer = new QVBoxLayout(panel);
    answer->setSpacing(10);
    m_answerScroll = new QScrollArea(panel);
    m_answerScroll->setFrameShape(QFrame::NoFrame);
    m_answerScroll->setWidgetResizable(true);
    m_answerScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_answerScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_answerScroll->viewport()->setAutoFillBackground(false);
    m_answerScroll->setAutoFillBackground(false);
    m_answerScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_answer = new NotesMarkdownView(QString(), true, TovanFonts::font(TextStyle::subheadline));
    // The scroll area takes ownership here, which is why the view is made without a parent. This
    // call also turns the background fill on, so switching it off has to come afterwards.
    m_answerScroll->setWidget(m_answer);
    // The scroll area fills its widget's background; the answer sits on the green panel.
    m_answer->setAutoFillBackground(false);
    // The answer's height depends on its width, which is known only after layout; eventFilter()
    // refits it on each resize.
    m_answerScroll->installEventFilter(this);
    answer->addWidget(m_answerScroll);
    m_section = new TovanTextBlock({}, overviewTextStyle(trackedFont(TextStyle::caption2, FontWeight::bold, 0.8), SemanticColor::green),
                                   panel);
    answer->addWidget(m_section);
    block->addWidget(panel);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    m_remember = new RecallButton(RecallButton::Kind::remember, m_cardBlock);
    m_remember->setText(QStringLiteral("I remember"));
    // Gets no text here because apply() sets it according to whether the answer shows.
    m_showAnswer = new RecallButton(RecallButton::Kind::reveal, m_cardBlock);
    buttons->addWidget(m_remember, 1);
    buttons->addWidget(m_showAnswer, 1);
    block->addLayout(buttons);
    block->addWidget(new TovanTextBlock(QStringLiteral("Quick recall only · review stats won’t change"),
                                        overviewTextStyle(TovanFonts::font(TextStyle::caption2), SemanticColor::tertiaryLabel),
                                        m_cardBlock));
    layout->addWidget(m_cardBlock);
    // A card given more height than it needs keeps its rows together at the top.
    layout->addStretch(1);

    connect(m_showAnswer, &QAbstractButton::clicked, this, &WorkspaceReviewPreview::revealAnswer);
    connect(m_remember, &QAbstractButton::clicked, this, &WorkspaceReviewPreview::advance);
    if (m_model)
        connect(m_model, &WorkspaceReviewModel::effectiveChanged, this, &WorkspaceReviewPreview::reviewChanged);
    // Has to come last, since it reaches apply(), which uses the widgets created above.
    reviewChanged();
}

WorkspaceReviewPreview::~WorkspaceReviewPreview() = default;

// An unchanged key keeps the shuffled order, the position and a revealed answer. apply() runs
// either way, so card text that changed without altering the key still reaches the screen. No
// model counts as an empty list.
void WorkspaceReviewPreview::reviewChanged()
{
    const QString key = workspaceOverview::recallDeckKey(m_model ? m_model->effective().cards : QList<WorkspaceReviewCard>{});
    if (key != m_deckKey)
        rebuildDeck(key);
    apply();
}

void WorkspaceReviewPreview::rebuildDeck(const QString& key)
{
    QList<QUuid> ids;
    if (m_model)
        for (const WorkspaceReviewCard& card : m_model->effective().cards)
            ids << card.id;
    m_deck = WorkspaceOverviewRecallDeck::shuffled(std::move(ids), *m_random);
    m_deckKey = key;
}

// The deck knows only ids, so the card is fetched from the model each time and carries its present
// text. Gives nothing without a model, without a current position, or when the id is no longer
// among the model's cards.
std::optional<WorkspaceReviewCard> WorkspaceReviewPreview::currentCard() const
{
    if (!m_model || !m_deck.hasCurrentCard())
        return std::nullopt;
    const QUuid id = m_deck.cardIDs.at(m_deck.index);
    for (const WorkspaceReviewCard& card : m_model->effective().cards)
        if (card.id == id)
            return card;
    return std::nullopt;
}

// Worked out on each call, not stored; a missing card wins over an answer flag that is still set.
WorkspaceReviewPreview::State WorkspaceReviewPreview::state() const
{
    if (!currentCard())
        return State::empty;
    return m_deck.isAnswerVisible ? State::answer : State::question;
}

void WorkspaceReviewPreview::revealAnswer()
{
    // Read before the deck changes, so only the step from hidden to visible animates; a repeated
    // call does not replay the entrance.
    const bool wasVisible = m_deck.isAnswerVisible;
    m_deck.revealAnswer();
    // Comes before the animation so that the panel is already shown, filled and sized when the
    // effect takes its picture.
    apply();
    if (!wasVisible && m_deck.isAnswerVisible)
        animateReveal();
}

void WorkspaceReviewPreview::advance()
{
    if (m_reveal)
        m_reveal->stop();
    // Stopping an animation midway does not emit finished, so the effect has to be removed here
    // too; otherwise the next answer would be drawn half faded. Removing it also deletes it.
    m_answerBox->setGraphicsEffect(nullptr);
    m_deck.advance(*m_random);
    apply();
}

bool WorkspaceReviewPreview::isRevealing() const
{
    // Nothing here clears the pointer by hand: it turns null when the answer box deletes its
    // effect.
    return m_revealEffect != nullptr;
}

void WorkspaceReviewPreview::animateReveal()
{
    // The answer is already in place through apply(), so skipping the animation loses nothing but
    // the motion.
    if (TovanMotionPreference::shared().reduceMotion())
        return;
    // Created on the first reveal and reused, which keeps its signals connected only once.
    if (!m_reveal) {
        m_reveal = new QVariantAnimation(this);
        m_reveal->setDuration(kRevealMilliseconds);
        m_reveal->setEasingCurve(QEasingCurve::InOutQuad);
        m_reveal->setStartValue(0.0);
        m_reveal->setEndValue(1.0);
        connect(m_reveal, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            if (m_revealEffect)
                static_cast<reviewpreview_detail::RevealEffect*>(m_revealEffect.data())->setProgress(v.toDouble());
        });
        // Once in place the answer draws directly again.
        connect(m_reveal, &QVariantAnimation::finished, this, [this] { m_answerBox->setGraphicsEffect(nullptr); });
    }
    // start() does nothing on a running animation, so it is stopped first to begin again from 0.
    m_reveal->stop();
    auto* effect = new reviewpreview_detail::RevealEffect(m_answerBox);
    m_revealEffect = effect;
    // The answer box takes ownership and deletes any earlier effect, so each reveal needs a new
    // one.
    m_answerBox->setGraphicsEffect(effect);
    m_reveal->start();
}

// Can be called at any time, as it derives everything from the deck and the current card. With no
// card it returns early, and the hidden card block keeps its last contents.
void WorkspaceReviewPreview::apply()
{
    const std::optional<WorkspaceReviewCard> card = currentCard();
    m_emptyState->setVisible(!card);
    m_cardBlock->setVisible(bool(card));
    if (!card)
        return;
    auto* question = static_cast<reviewpreview_detail::LimitedLinesText*>(m_question);
    question->setText(card->questionText);
    const bool visible = m_deck.isAnswerVisible;
    // Revealing an answer runs through here with the same card, so unchanged markdown is not set
    // again.
    if (m_answer->markdown() != card->answerMarkdown)
        m_answer->setMarkdown(card->answerMarkdown);
    // A missing title and an empty one are treated alike: the line is hidden. "Cells" gives "FROM
    // YOUR NOTES · Cells".
    const QString section = card->sectionTitle.value_or(QString());
    m_section->setText(section.isEmpty() ? QString() : QStringLiteral("FROM YOUR NOTES · ") + section);
    m_section->setVisible(!section.isEmpty());
    m_answerBox->setVisible(visible);
    if (visible)
        fitAnswerHeight();
    // The two buttons are enabled in turn, so a user has to see the answer before moving on to
    // another card.
    m_remember->setEnabled(visible);
    static_cast<reviewpreview_detail::RecallButton*>(m_remember)->setAnswerVisible(visible);
    m_showAnswer->setText(visible ? QStringLiteral("Answer shown") : QStringLiteral("Show answer"));
    m_showAnswer->setEnabled(!visible);
    static_cast<reviewpreview_detail::RecallButton*>(m_showAnswer)->setAnswerVisible(visible);
}

// Makes the scroll area as tall as its answer, up to kAnswerMaximumHeight, beyond which the answer
// scrolls. Setting the height can cause another resize and so another call, but the same width
// gives the same height and it settles.
void WorkspaceReviewPreview::fitAnswerHeight()
{
    const int width = m_answerScroll->width();
    // Without a width there is nothing to wrap against; the resize that brings one calls this
    // again.
    if (width <= 0)
        return;
    int content = m_answer->heightForWidth(width);
    if (content > kAnswerMaximumHeight) {
        m_answerScroll->setFixedHeight(kAnswerMaximumHeight);
        return;
    }
    // Keeps at least one pixel when the view reports zero or a negative height.
    m_answerScroll->setFixedHeight(std::max(1, content));
}

void WorkspaceReviewPreview::paintEvent(QPaintEvent* event)
{
    // The base paints the card first; in the other order it would cover the orb.
    OverviewCard::paintEvent(event);
    QPainter p(this);
    OverviewEmblems::paintReviewOrb(p, QRectF(m_orb->geometry()));
}

bool WorkspaceReviewPreview::eventFilter(QObject* watched, QEvent* event)
{
    // isHidden() looks at the box's own flag, so the height is fitted even while the window itself
    // is not on screen yet. The event is only observed and still goes on to the base class.
    if (watched == m_answerScroll && event->type() == QEvent::Resize && !m_answerBox->isHidden())
        fitAnswerHeight();
    return OverviewCard::eventFilter(watched, event);
}

QString WorkspaceReviewPreview::questionText() const
{
    // After the deck runs empty this still returns the last question shown; state() tells whether
    // there is a card.
    return static_cast<reviewpreview_detail::LimitedLinesText*>(m_question)->text();
}

int WorkspaceReviewPreview::questionLineCount() const
{
    return static_cast<reviewpreview_detail::LimitedLinesText*>(m_question)->lineCount();
}

QString WorkspaceReviewPreview::sectionLineText() const
{
    // Checks the line's own flag, so the section is reported even while the answer panel around it
    // is hidden.
    return m_section->isHidden() ? QString() : m_section->text();
}

bool WorkspaceReviewPreview::showsEmptyState() const
{
    return !m_emptyState->isHidden();
}

} // namespace tovan
