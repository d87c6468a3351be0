/*
 * Shows one answer as a column: an optional notice about older context, then a body with a status
 * line at its end. Each call of setValues brings a full set of values, from which chooseContent
 * picks the kind of body; the notice, body and status are then remade only where they differ from
 * what is shown, while a growing answer is handed to the Markdown view already there. The make
 * methods build widgets and the rebuild methods place them and look after the keyboard focus.
 * Retry controls call m_reanswer and citation chips call m_openCitation, so the owner does the
 * actual work.
 */
#include "canvas/view/question/QuestionAnswerContent.h"

#include "canvas/view/question/CanvasCitationChip.h"
#include "canvas/view/question/QuestionReanswerButton.h"
#include "canvas/view/question/QuestionSectionParts.h"
#include "canvas/view/question/QuestionViewSupport.h"
#include "foundation/TextFolding.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/TovanThinkingIndicator.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tovan {

namespace questionAnswerContentDetail {

// A box that fills a continuous rounded rectangle behind its children.
class TintedBox : public QWidget {
public:
    TintedBox(SemanticColor role, double opacity, double radius, QWidget* parent)
        : QWidget(parent), m_role(role), m_opacity(opacity), m_radius(radius) { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The role is turned into a colour at each paint, so the box keeps no colour that could go
        // stale.
        painter.fillPath(kit::continuousRoundedRect(QRectF(rect()), m_radius),
                         TovanPalette::withAlpha(questionView::role(m_role, this), m_opacity));
    }

private:
    SemanticColor m_role;
    double m_opacity;
    double m_radius;
};

// A text-only button drawn as a link.
class LinkButton : public QAbstractButton {
public:
    LinkButton(const QString& title, const QFont& font, QWidget* parent) : QAbstractButton(parent)
    {
        setText(title);
        setAccessibleName(title);
        setFont(font);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        applyPointingHandCursor(this);
    }
    QSize sizeHint() const override
    {
        // The size policy is fixed, so this hint is the button's real size; rounding up and adding
        // 2 leaves room for the fractional end of the text.
        const QFontMetricsF m(font());
        return {int(std::ceil(m.horizontalAdvance(text()))) + 2, int(std::ceil(m.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        QColor ink = questionView::role(SemanticColor::link, this);
        if (isDown())
            ink = TovanPalette::withAlphaScaled(ink, 0.7);
        painter.setPen(ink);
        painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// Settles wrapping and alignment on top of questionSection::plainLabel. A caller that wants the
// text at the top, as symbolText does, sets the alignment again afterwards.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, bool wraps, QWidget* parent)
{
    QLabel* label = questionSection::plainLabel(text, font, color, parent);
    label->setWordWrap(wraps);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLabel* symbolLabel(const QString& name, const QColor& color, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(TovanSymbols::pixmap(name, color, size));
    label->setFixedSize(size, size);
    return label;
}

// Symbol and text side by side, as a label view shows them.
QWidget* symbolText(const QString& symbol, const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(std::round(font.pixelSize() * 0.4)));
    // QFont reports -1 as the pixel size of a font set in points; the floor of 8 keeps the
    // pixmap's size positive even then.
    const int size = qMax(8, font.pixelSize());
    // The symbol sits on the first line of the text.
    auto* icon = symbolLabel(symbol, color, size, box);
    // The icon's box is made one text line tall and the symbol centred in it, so with both items
    // aligned to the top it stays level with the first line however far the text wraps.
    icon->setFixedSize(size, int(std::ceil(QFontMetricsF(font).height())));
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* label = plainLabel(text, font, color, true, box);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // shownMessages finds labels by this name, so a label that should be reported there has to
    // carry it.
    label->setObjectName(QStringLiteral("message"));
    row->addWidget(label, 1);
    return box;
}

QFont captionFont() { return TovanFonts::font(TextStyle::caption); }

} // namespace questionAnswerContentDetail

QuestionAnswerContent::QuestionAnswerContent(CanvasQuestion question, QList<CanvasCitation> citations,
                                             std::optional<QString> streamedAnswer, std::optional<QString> error,
                                             QuestionAnswerLens lens, double interfaceScale, double textSize,
                                             double thinkingMinimumHeight,
                                             std::function<void(const CanvasCitation&)> openCitation,
                                             std::function<void()> reanswer, QWidget* parent, ContinuousClock& clock)
    : QWidget(parent), m_question(std::move(question)), m_citations(std::move(citations)),
      m_streamedAnswer(std::move(streamedAnswer)), m_error(std::move(error)), m_lens(lens), m_scale(interfaceScale),
      m_textSize(textSize), m_thinkingMinimumHeight(thinkingMinimumHeight), m_openCitation(std::move(openCitation)),
      m_reanswer(std::move(reanswer)), m_clock(clock)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(int(std::round(22 * m_scale)));
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(int(std::round(16 * m_scale)));
    // The holder has to exist before rebuildBody runs, because that method adds it below whatever
    // content it makes.
    m_status = new QWidget(m_body);
    m_statusLayout = new QVBoxLayout(m_status);
    m_statusLayout->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_body);
    // rebuildBody and rebuildStatus both read m_choice, so the choice is made before either is
    // called.
    m_choice = questionAnswer::chooseContent(m_question, m_citations, m_streamedAnswer, m_lens);
    rebuildNotice();
    rebuildBody();
    rebuildStatus();
}

void QuestionAnswerContent::setValues(CanvasQuestion question, QList<CanvasCitation> citations,
                                      std::optional<QString> streamedAnswer, std::optional<QString> error,
                                      QuestionAnswerLens lens)
{
    m_question = std::move(question);
    m_citations = std::move(citations);
    m_streamedAnswer = std::move(streamedAnswer);
    m_error = std::move(error);
    m_lens = lens;
    questionAnswer::ContentChoice next = questionAnswer::chooseContent(m_question, m_citations, m_streamedAnswer, m_lens);
    const bool textKind = next.kind == questionAnswer::ContentKind::answerText
                          || next.kind == questionAnswer::ContentKind::simplerText;
    // The text itself is left out of the comparison, so a longer answer of the same kind still
    // counts as the same body. The failure card prints m_error, which is not part of the choice,
    // so it is compared separately with the error the card was built from.
    const bool sameBody = next.kind == m_choice.kind && next.segments == m_choice.segments
                          && (next.kind != questionAnswer::ContentKind::failure || m_bodyError == m_error);
    // Everything that needs the old choice has been compared by now; moving this line up would
    // make each body look unchanged.
    m_choice = std::move(next);
    rebuildNotice();
    if (sameBody && textKind && m_textView) {
        // The streamed text grew: the Markdown view remakes only the blocks that changed.
        m_textView->setMarkdown(m_choice.text);
    } else if (!sameBody) {
        rebuildBody();
    }
    rebuildStatus();
    // New text can change the height even when no widget was remade, so the parent layout is told
    // on every call.
    updateGeometry();
}

void QuestionAnswerContent::clearLayout(QVBoxLayout* layout)
{
    // takeAt hands the item over to the caller, which must delete it. Its widget is deleted at
    // once rather than later, so old and new content never share the column. Only widgets held
    // directly by the layout are deleted; those of a nested layout would stay behind.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        delete item;
    }
}

void QuestionAnswerContent::rebuildNotice()
{
    const bool wanted = questionAnswer::showsOlderContextNotice(m_question);
    // The notice's wording is fixed, so whether it is present is all there is to compare, and one
    // already shown is left alone.
    if (wanted == (m_notice != nullptr))
        return;
    if (!wanted) {
        delete m_notice;
        m_notice = nullptr;
        return;
    }
    m_notice = makeNotice(this);
    // The body is already in the column by the time a notice is wanted, so it goes in at index 0
    // to stand above it.
    m_column->insertWidget(0, m_notice);
}

namespace {
namespace questionAnswerFocus {

// Whether the keyboard is on a control of `part`, which is about to be made again.
bool holds(const QWidget* part)
{
    // This must be asked before the part is cleared: once the focused control is deleted, there is
    // no longer a trace of where the keyboard was.
    const QWidget* focus = QApplication::focusWidget();
    return focus && part->isAncestorOf(focus);
}

// The keyboard was on a control that went with the old content (a Try again whose answer came):
// it goes on from the new content's first control, else from the nearest control around it (the
// card), ringed as the learner's last press would be.
void keepOn(QWidget* content)
{
    // The zero timer waits for the event loop, so the caller can finish placing the new content
    // first. With content as the context object, the call is dropped if content is destroyed
    // before then.
    QTimer::singleShot(0, content, [content] {
        const QWidget* focus = QApplication::focusWidget();
        // If the focus has reached a visible widget in the meantime, it is not taken away from
        // there.
        if (focus && focus->isVisible())
            return;
        QList<QWidget*> candidates = content->findChildren<QWidget*>();
        for (QWidget* w = content; w; w = w->parentWidget())
            candidates.append(w);
        // Children come first, then content itself and its ancestors from the nearest outwards. A
        // widget with a focus proxy is passed over because it would send the focus on to another
        // widget.
        for (QWidget* w : std::as_const(candidates))
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy()) {
                KeyboardFocusRing::giveFocusAsLastPressed(w);
                return;
            }
    });
}

} // namespace questionAnswerFocus
} // namespace

void QuestionAnswerContent::rebuildBody()
{
    using questionAnswer::ContentKind;
    // Read before clearLayout, which deletes the control that may have the focus.
    const bool held = questionAnswerFocus::holds(m_body);
    // The status holder stays; everything before it is made again.
    m_bodyLayout->removeWidget(m_status);
    // Were m_status still in the layout, it would be deleted here with the old content, and adding
    // it again below would use a dead widget.
    clearLayout(m_bodyLayout);
    // The make methods set again only the pointers that belong to the new kind; the others have to
    // stay empty, since setValues tests m_textView before feeding it.
    m_textView.clear();
    m_thinking.clear();
    m_failureCard.clear();
    m_cardTryAgain.clear();
    // Remembered for the comparison in setValues. It may lag behind m_error while another kind is
    // shown, but a switch to the failure card changes the kind and so comes through here again.
    m_bodyError = m_error;
    switch (m_choice.kind) {
    case ContentKind::simplerText:
    case ContentKind::answerText:
        m_bodyLayout->addWidget(makeTextView(m_choice.text, m_body));
        break;
    case ContentKind::claims:
        for (const QuestionClaimSegment& segment : std::as_const(m_choice.segments))
            m_bodyLayout->addWidget(makeClaimRow(segment, m_body));
        break;
    case ContentKind::simplifying: m_bodyLayout->addWidget(makeSimplifyingRow(m_body)); break;
    case ContentKind::thinking: m_bodyLayout->addWidget(makeThinking(m_body)); break;
    case ContentKind::failure: m_bodyLayout->addWidget(makeFailureCard(m_body)); break;
    }
    m_bodyLayout->addWidget(m_status);
    m_bodyBuilt = true;
    if (held)
        questionAnswerFocus::keepOn(this);
}

void QuestionAnswerContent::rebuildStatus()
{
    // Kinds that have no status line get none, whatever the question's state or error says.
    const questionAnswer::StatusLine wanted = questionAnswer::contentHasStatusLine(m_choice.kind)
                                                  ? questionAnswer::statusLine(m_question, m_streamedAnswer, m_error)
                                                  : questionAnswer::StatusLine::none;
    const bool failed = wanted == questionAnswer::StatusLine::failed || wanted == questionAnswer::StatusLine::cut;
    // Only the failed and cut lines print the error. For the others it is dropped, so a changed
    // error does not remake a line that looks the same and replace its spinner.
    const std::optional<QString> error = failed ? m_error : std::nullopt;
    // The layout's count is checked as well, 0 for none and 1 for any line, so the remembered
    // values alone cannot skip a line that was never built.
    if (wanted == m_shownStatus && error == m_statusError && m_statusLayout->count() == (wanted == questionAnswer::StatusLine::none ? 0 : 1))
        return;
    const bool held = questionAnswerFocus::holds(m_status);
    clearLayout(m_statusLayout);
    m_statusTryAgain.clear();
    // The new line does not exist yet, but keepOn searches only on a later turn of the event loop,
    // when it is in place.
    if (held)
        questionAnswerFocus::keepOn(this);
    m_shownStatus = wanted;
    m_statusError = error;
    if (wanted != questionAnswer::StatusLine::none)
        m_statusLayout->addWidget(makeStatusLine(wanted, m_status));
    // A hidden widget takes no room in a box layout, so an empty status adds no spacing below the
    // answer.
    m_status->setVisible(wanted != questionAnswer::StatusLine::none);
}

QWidget* QuestionAnswerContent::makeTextView(const QString& markdown, QWidget* parent)
{
    // Created empty so that setAlwaysInColumn is in force before the first text arrives.
    auto* view = new NotesMarkdownView(QString(), true, TovanFonts::font(m_textSize, FontWeight::regular, FontDesign::serif),
                                       parent);
    // The answer grows as it streams, by bursts when the connection is fast: its blocks are made
    // as they come near the screen, a few milliseconds' worth a turn.
    view->setAlwaysInColumn(true);
    view->setMarkdown(markdown);
    view->setObjectName(QStringLiteral("answerText"));
    // Kept so setValues can pass later text to this view. Claims are built by makeClaimRow instead
    // and are remade when their segments change.
    if (m_choice.kind != questionAnswer::ContentKind::claims)
        m_textView = view;
    return view;
}

QWidget* QuestionAnswerContent::makeClaimRow(const QuestionClaimSegment& segment, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("claim"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(std::round(10 * m_scale)));
    // A segment with nothing but white space shows its chips alone, without an empty view and the
    // spacing under it.
    if (!text::trimmed(segment.text).isEmpty()) {
        auto* view = new NotesMarkdownView(segment.text, true,
                                           TovanFonts::font(m_textSize, FontWeight::regular, FontDesign::serif), row);
        view->setObjectName(QStringLiteral("answerText"));
        column->addWidget(view);
    }
    auto* scroll = new QScrollArea(row);
    scroll->setAccessibleName(QStringLiteral("Citations")); // a stop of the keyboard: named
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip keeps its own width instead of being squeezed into the row, so many chips run past
    // the edge and are reached by scrolling, though no bar is shown.
    scroll->setWidgetResizable(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    auto* strip = new QWidget;
    strip->setAutoFillBackground(false);
    auto* chips = new QHBoxLayout(strip);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(int(std::round(7 * m_scale)));
    // Ends as the tallest chip's height: chips of 24 and 28 give 28. With no citations it stays 0
    // and the scroll area has no height.
    int height = 0;
    for (const CanvasCitation& citation : segment.citations) {
        // The callback and the citation are captured by copy, because setValues may replace
        // m_choice, where the segments live, while this chip stays on screen.
        auto* chip = new CanvasCitationChip(
            citation, m_scale,
            [open = m_openCitation, citation] {
                if (open)
                    open(citation);
            },
            strip, m_clock);
        chip->setObjectName(citation.id.toString(QUuid::WithoutBraces));
        chips->addWidget(chip);
        height = qMax(height, chip->sizeHint().height());
    }
    chips->addStretch(1);
    // The scroll area does not resize its widget, so the strip must take its full size itself,
    // after the last chip has been added.
    strip->adjustSize();
    scroll->setWidget(strip);
    // QScrollArea::setWidget turns the background fill on, so the earlier setting has to be
    // repeated after it.
    strip->setAutoFillBackground(false);
    scroll->setFixedHeight(height);
    column->addWidget(scroll);
    return row;
}

QWidget* QuestionAnswerContent::makeSimplifyingRow(QWidget* parent)
{
    using namespace questionAnswerContentDetail;
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("simplifying"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(8);
    row->addWidget(new TovanActivitySpinner(TovanActivitySpinner::Size::small, box));
    row->addWidget(plainLabel(QStringLiteral("Making this answer simpler…"), captionFont(),
                              questionView::role(SemanticColor::secondaryLabel, this), false, box));
    row->addStretch(1);
    return box;
}

QWidget* QuestionAnswerContent::makeThinking(QWidget* parent)
{
    auto* frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("thinking"));
    // The height is used as given, not multiplied by m_scale like the spacings, and it is a
    // minimum, so the indicator is centred in whatever taller frame results.
    frame->setMinimumHeight(int(std::ceil(m_thinkingMinimumHeight)));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TovanThinkingIndicator(QStringLiteral("Thinking…"), m_scale, frame), 0, Qt::AlignCenter);
    m_thinking = frame;
    return frame;
}

QWidget* QuestionAnswerContent::makeFailureCard(QWidget* parent)
{
    using namespace questionAnswerContentDetail;
    auto* card = new TintedBox(SemanticColor::red, 0.055, 10, parent);
    card->setObjectName(QStringLiteral("failureCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    const QColor label = questionView::role(SemanticColor::label, this);
    column->addWidget(symbolText(QStringLiteral("exclamationmark.triangle"), failedAnswerText(),
                                 questionView::font(17, FontWeight::semibold, FontDesign::system, m_scale), label, card));
    // The standard detail stands in only when there is no error at all; an error that is present
    // but empty leaves this label blank.
    const QString message = m_error ? *m_error : failedAnswerDetail();
    auto* detail = plainLabel(message, questionView::font(14, FontWeight::regular, FontDesign::system, m_scale),
                              questionView::role(SemanticColor::secondaryLabel, this), true, card);
    detail->setObjectName(QStringLiteral("message"));
    column->addWidget(detail);
    auto* button = new QPushButton(QStringLiteral("Try again"), card);
    button->setFont(questionView::font(14, FontWeight::medium, FontDesign::system, m_scale));
    button->setMinimumHeight(int(std::round(30 * m_scale)));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyPointingHandCursor(button);
    // m_reanswer is looked up at the moment of the press, and if it is empty the press does
    // nothing.
    connect(button, &QPushButton::clicked, this, [this] {
        if (m_reanswer)
            m_reanswer();
    });
    column->addWidget(button, 0, Qt::AlignLeft);
    m_cardTryAgain = button;
    m_failureCard = card;
    return card;
}

QWidget* QuestionAnswerContent::makeNotice(QWidget* parent)
{
    using namespace questionAnswerContentDetail;
    auto* notice = new TintedBox(SemanticColor::red, 0.05, 10, parent);
    notice->setObjectName(QStringLiteral("olderContextNotice"));
    auto* row = new QHBoxLayout(notice);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    // The text takes all the spare width and wraps in it, while the button keeps its own size at
    // the right.
    row->addWidget(symbolText(QStringLiteral("clock.arrow.circlepath"),
                              QStringLiteral("This answer uses older context. Re-answer before continuing this thread."),
                              captionFont(), questionView::role(SemanticColor::red, this), notice),
                   1, Qt::AlignVCenter);
    row->addSpacing(4);
    auto* button = new QuestionReanswerButton(
        [this] {
            if (m_reanswer)
                m_reanswer();
        },
        notice);
    row->addWidget(button, 0, Qt::AlignVCenter);
    m_noticeButton = button;
    return notice;
}

QWidget* QuestionAnswerContent::makeStatusLine(questionAnswer::StatusLine line, QWidget* parent)
{
    using namespace questionAnswerContentDetail;
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("statusLine"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // Work in progress has one short line beside a spinner; the code after this block builds the
    // failed and cut lines with their retry link. StatusLine::none must not be passed, as it would
    // get the failed wording; rebuildStatus filters it out.
    if (line == questionAnswer::StatusLine::updating || line == questionAnswer::StatusLine::answering) {
        row->setSpacing(7);
        row->addWidget(new TovanActivitySpinner(TovanActivitySpinner::Size::mini, box), 0, Qt::AlignVCenter);
        // A first answer has nothing saved to update.
        const QString text = line == questionAnswer::StatusLine::updating ? QStringLiteral("Updating the saved answer…")
                                                                          : QStringLiteral("Answering…");
        auto* label = plainLabel(text, captionFont(),
                                 questionView::role(SemanticColor::secondaryLabel, this), false, box);
        label->setObjectName(QStringLiteral("message"));
        row->addWidget(label);
        row->addStretch(1);
        return box;
    }
    const QColor red = questionView::role(SemanticColor::red, this);
    row->setSpacing(8);
    const QFont caption = captionFont();
    // As in symbolText, the symbol's box is one line tall to match the headline's first line. The
    // size comes straight from the caption font, so that font has to be set in pixels.
    auto* warning = symbolLabel(QStringLiteral("exclamationmark.triangle"), red, caption.pixelSize(), box);
    warning->setFixedSize(caption.pixelSize(), int(std::ceil(QFontMetricsF(caption).height())));
    warning->setAlignment(Qt::AlignCenter);
    row->addWidget(warning, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(5);
    const QString headline = line == questionAnswer::StatusLine::cut
                                 ? cutAnswerText()
                                 : failedAttemptText();
    auto* first = plainLabel(headline, caption, red, true, box);
    first->setObjectName(QStringLiteral("message"));
    column->addWidget(first);
    // Without an error the label is still made, but empty, and shownMessages leaves it out.
    auto* detail = plainLabel(m_error.value_or(QString()), caption,
                              questionView::role(SemanticColor::secondaryLabel, this), true, box);
    detail->setObjectName(QStringLiteral("message"));
    column->addWidget(detail);
    auto* retry = new LinkButton(QStringLiteral("Try again"), caption, box);
    connect(retry, &QAbstractButton::clicked, this, [this] {
        if (m_reanswer)
            m_reanswer();
    });
    column->addWidget(retry, 0, Qt::AlignLeft);
    m_statusTryAgain = retry;
    row->addLayout(column, 1);
    return box;
}

QString QuestionAnswerContent::cutAnswerText()
{
    return QStringLiteral("This answer was cut off. What arrived before the cut is shown.");
}

QString QuestionAnswerContent::failedAnswerText() { return QStringLiteral("Tovan couldn’t finish this answer."); }

QString QuestionAnswerContent::failedAnswerDetail()
{
    return QStringLiteral("Your question and context are saved. Try again when you’re ready.");
}

QString QuestionAnswerContent::failedAttemptText()
{
    return QStringLiteral("The latest answer attempt failed. The prior saved answer is still shown.");
}

// Gives as one string the wording that the failure card or the failed and cut status lines show,
// from the arguments alone, or nothing when there is no failure to report.
std::optional<QString> QuestionAnswerContent::failureNotice(const CanvasQuestion& question,
                                                            const std::optional<QString>& streamedAnswer,
                                                            const std::optional<QString>& error)
{
    // While an answer is awaited or arriving there is no failure to tell, even if an error is
    // passed in.
    if (question.answerStatus == CanvasAnswerStatus::pending || question.answerStatus == CanvasAnswerStatus::streaming)
        return std::nullopt;
    if (!error && question.answerStatus != CanvasAnswerStatus::error)
        return std::nullopt;
    // An empty detail returns the headline as it is, without a trailing space; otherwise one space
    // separates the two.
    const auto joined = [](const QString& first, const QString& detail) {
        return detail.isEmpty() ? first : first + u' ' + detail;
    };
    // Asked before the test for a displayed answer, so a cut answer gets its own wording and not
    // the one about a prior saved answer.
    if (questionAnswer::showsCutAnswer(question, streamedAnswer))
        return joined(cutAnswerText(), error.value_or(QString()));
    // Over a saved answer only an error makes the status line.
    if (questionAnswer::displayedAnswer(question, streamedAnswer))
        return error ? std::optional(joined(failedAttemptText(), *error)) : std::nullopt;
    // With no answer to show, the text matches the failure card, including its standard detail
    // when there is no error.
    return joined(failedAnswerText(), error.value_or(failedAnswerDetail()));
}

// Searched for in the widget tree at each call, so the pointers are good only until the next
// rebuild deletes the chips; the same holds for textViews.
QList<CanvasCitationChip*> QuestionAnswerContent::chips() const { return findChildren<CanvasCitationChip*>(); }

QList<NotesMarkdownView*> QuestionAnswerContent::textViews() const
{
    return findChildren<NotesMarkdownView*>(QStringLiteral("answerText"));
}

QStringList QuestionAnswerContent::shownMessages() const
{
    QStringList out;
    // The search goes by name through the notice, the body and the status alike, and does not ask
    // whether a label is visible.
    for (const QLabel* label : findChildren<QLabel*>(QStringLiteral("message")))
        if (!label->text().isEmpty())
            out << label->text();
    return out;
}

// The answer depends on the content now in the column, so it can change after any rebuild.
bool QuestionAnswerContent::hasHeightForWidth() const { return m_column->hasHeightForWidth(); }

int QuestionAnswerContent::heightForWidth(int width) const
{
    // Bodies without wrapped text (the simplifying row) have one height whatever the width.
    if (!m_column->hasHeightForWidth())
        return m_column->totalSizeHint().height();
    // A box layout gives -1 here when none of its items depends on the width, which is why that
    // case is answered above from the size hint.
    return m_column->totalHeightForWidth(width);
}

} // namespace tovan
