/*
 * Shows the questions asked about a source, or the answer citations taken from it, as a list of
 * painted cards, with a placeholder when there are none. The panel keeps its own copy of the
 * model's lists; refresh() compares that copy with the model and replaces the rows only when
 * something differs. Hover travels from a card through the view's presentation state and focus
 * through the model, and syncPresentation() writes both back onto the built cards. A click focuses
 * the entry in the model and may then open its question through the view's handler. Each card
 * measures and paints with the same offsets, so its height and paint code must change together.
 */
#include "sources/view/reader/SourceQuestionsPanels.h"

#include "sources/model/SourceReaderSidebarRules.h"
#include "sources/view/reader/SourceReaderView.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tovan {

namespace side = sourcereadersidebar;

namespace sourcequestionspanels_detail {

// Keys of the fixed rows. The other row keys are UUID strings, so neither word can clash with one.
const QString questionsHeaderKey = QStringLiteral("header");
const QString questionsHintKey = QStringLiteral("hint");

QFont questionPlaceFont()
{
    QFont f = TovanFonts::font(9.5, FontWeight::semibold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}

QColor tintColor(side::StatusTint tint)
{
    switch (tint) {
    case side::StatusTint::secondary: return TovanPalette::secondaryLabel();
    case side::StatusTint::blue: return TovanPalette::color(SemanticColor::blue);
    case side::StatusTint::green: return TovanPalette::color(SemanticColor::green);
    case side::StatusTint::orange: return TovanPalette::color(SemanticColor::orange);
    case side::StatusTint::red: return TovanPalette::color(SemanticColor::red);
    }
    // Reached only when the value matches none of the cases above, so the function still returns a
    // usable colour.
    return TovanPalette::secondaryLabel();
}

QFont badgeFont() { return TovanFonts::font(9.5, FontWeight::semibold); }
// 9 above, a 14 high line and 9 below, 32 in all. CitationCard::paintContent places the line with
// the same 9 and 14.
constexpr double citedInHeight = 9 + 14 + 9;

} // namespace sourcequestionspanels_detail

using namespace sourcequestionspanels_detail;

// ---- Question card ----------------------------------------------------------------------------------

QuestionCard::QuestionCard(const SourceQuestionAnchor& question, QWidget* parent)
    : SidebarCard(parent), m_question(question),
      m_place(side::questionPlaceLabel(question).toUpper(), questionPlaceFont(), 1),
      m_text(question.questionText, TovanFonts::font(12, FontWeight::semibold), 2),
      m_quote(question.quoteText, TovanFonts::font(11.5), 3, 2), m_status(side::questionStatus(question.answerStatus).label)
{
    // The text is painted rather than held in a child label, so the accessible name is set here to
    // expose it.
    setAccessibleName(question.questionText);
}

QColor QuestionCard::statusColor() const { return tintColor(side::questionStatus(m_question.answerStatus).tint); }

// Adds up the rows that paintContent stacks: 12 of top padding, the place and badge line, a gap of
// 9, the question, an optional quote after another 9, and 12 at the bottom. At width 326 the inner
// width is 300; with a badge of 18, a place of 12, a question of 30 and a quote of 28, that is 12
// + 18 + 9 + 30 + 9 + 28 + 12 = 118. The quote is measured 11 narrower, for its 2 wide bar and the
// 9 beside it.
double QuestionCard::contentHeight(double width) const
{
    const double inner = width - 26;
    const double badge = QFontMetricsF(badgeFont()).height() + 6;
    double h = 12 + std::max(badge, m_place.height(inner)) + 9 + m_text.height(inner);
    if (showsQuote())
        h += 9 + m_quote.height(inner - 11);
    return h + 12;
}

void QuestionCard::paintContent(QPainter& p)
{
    const double inner = width() - 26;
    const QFontMetricsF bm(badgeFont());
    const double badgeH = bm.height() + 6;
    const double badgeW = bm.horizontalAdvance(m_status) + 16;
    // The taller of badge and place label sets the height of the first line, and both are centred
    // in it. With a badge of 18 and a label of 12, the badge starts at 12 and the label at 15.
    const double line = std::max(badgeH, m_place.height(inner));
    const QColor tint = statusColor();
    const QRectF badge(width() - 13 - badgeW, 12 + (line - badgeH) / 2, badgeW, badgeH);
    p.fillPath(kit::capsule(badge), TovanPalette::withAlpha(tint, 0.08));
    p.setFont(badgeFont());
    p.setPen(TovanPalette::withAlpha(tint, 0.85));
    p.drawText(badge, Qt::AlignCenter, m_status);
    // The label gets what the badge leaves, less a gap of 8. The lower limit of 1 keeps the width
    // positive when a long status fills a narrow card.
    m_place.paint(p, QPointF(13, 12 + (line - m_place.height(inner)) / 2), std::max(1.0, inner - badgeW - 8),
                  TovanPalette::tertiaryLabel());
    double y = 12 + line + 9;
    m_text.paint(p, QPointF(13, y), inner, TovanPalette::label());
    y += m_text.height(inner);
    if (showsQuote()) {
        y += 9;
        const double qh = m_quote.height(inner - 11);
        p.fillRect(QRectF(13, y, 2, qh), TovanPalette::withAlpha(TovanPalette::label(), 0.09));
        m_quote.paint(p, QPointF(13 + 11, y), inner - 11, TovanPalette::secondaryLabel());
    }
}

// ---- Citation card ----------------------------------------------------------------------------------

CitationCard::CitationCard(const SourceAnswerCitation& citation, QWidget* parent)
    : SidebarCard(parent), m_citation(citation), m_place(side::citationPlaceLabel(citation).toUpper(), questionPlaceFont(), 1),
      m_quote(citation.quoteText, TovanFonts::font(12), 4, 2)
{
    setAccessibleName(citation.quoteText);
}

// Height down to the divider. contentHeight, citedInRect and paintContent all start from this
// value, which keeps the total height, the lower strip and the painted divider in step. A place of
// 12 and a quote of 40 give 12 + 12 + 9 + 40 + 10 = 83.
double CitationCard::passageHeight(double width) const
{
    const double inner = width - 26;
    return 12 + m_place.height(inner) + 9 + m_quote.height(inner - 11) + 10;
}

// The passage, 1 for the divider and the "Cited in" strip: a passage of 83 gives 83 + 1 + 32 =
// 116.
double CitationCard::contentHeight(double width) const { return passageHeight(width) + 1 + citedInHeight; }

QRect CitationCard::citedInRect() const
{
    // Rounding up before adding the divider's 1 keeps the strip clear of it when the passage
    // height is fractional: at 83.4 the divider ends at 84.4 and the strip starts at 85.
    const int top = int(std::ceil(passageHeight(width()))) + 1;
    return {0, top, width(), height() - top};
}

void CitationCard::paintContent(QPainter& p)
{
    const double inner = width() - 26;
    const QColor orange = TovanPalette::color(SemanticColor::orange);
    m_place.paint(p, QPointF(13, 12), inner, TovanPalette::tertiaryLabel());
    const double y = 12 + m_place.height(inner) + 9;
    const double qh = m_quote.height(inner - 11);
    p.fillRect(QRectF(13, y, 2, qh), TovanPalette::withAlpha(orange, 0.3));
    m_quote.paint(p, QPointF(13 + 11, y), inner - 11, TovanPalette::label());
    const double divider = passageHeight(width());
    p.fillRect(QRectF(13, divider, width() - 26, 1), TovanPalette::separator());
    // "Cited in" and the question, cut at the end, then the arrow at the trailing edge.
    const QRectF line(13, divider + 1 + 9, inner, 14);
    // The offset of 2 centres the 10 high symbol in the 14 high line; the 9 high arrow below uses
    // 2.5 for the same reason.
    TovanSymbols::paint(&p, QRectF(line.left(), line.top() + 2, 10, 10), QStringLiteral("text.bubble"), TovanPalette::secondaryLabel());
    const QFont font = TovanFonts::font(10.5);
    const QFontMetricsF fm(font);
    p.setFont(font);
    double x = line.left() + 10 + 7;
    const QString cited = QStringLiteral("Cited in");
    p.setPen(TovanPalette::secondaryLabel());
    p.drawText(QRectF(x, line.top(), fm.horizontalAdvance(cited) + 1, line.height()), Qt::AlignVCenter | Qt::AlignLeft, cited);
    x += fm.horizontalAdvance(cited) + 7;
    const double arrowLeft = line.right() - 9;
    // What is left for the question between "Cited in" and the arrow, less a gap of 6. On a narrow
    // card the difference can fall below zero, so it is held at 0 before it is used as a width.
    const double room = std::max(0.0, arrowLeft - 6 - x);
    p.setPen(TovanPalette::withAlpha(orange, 0.9));
    p.drawText(QRectF(x, line.top(), room, line.height()), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(m_citation.questionText, Qt::ElideRight, room));
    TovanSymbols::paint(&p, QRectF(arrowLeft, line.top() + 2.5, 9, 9), QStringLiteral("arrow.right"), TovanPalette::tertiaryLabel());
}

// ---- Panel ------------------------------------------------------------------------------------------

SourceQuestionsPanel::SourceQuestionsPanel(SourceReaderView& view, Kind kind, QWidget* parent)
    : QWidget(parent), m_view(view), m_kind(kind)
{
    // Both faces must exist before refresh() runs at the end, since it switches between them and
    // fills the list. It also reads the view's model and inputs, so those have to be ready when
    // the panel is constructed.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_faces = new QStackedWidget(this);
    m_empty = kind == Kind::questions
                  ? new ContentUnavailableView(QStringLiteral("No questions are connected to this source yet."),
                                               QStringLiteral("text.bubble"), QString(), m_faces)
                  : new ContentUnavailableView(QStringLiteral("No saved citations support answers from this source yet."),
                                               QStringLiteral("quote.opening"), QString(), m_faces);
    m_faces->addWidget(m_empty);
    m_list = new SidebarScrollArea(m_faces);
    m_list->column()->setSpacing(8);
    m_faces->addWidget(m_list);
    column->addWidget(m_faces);
    refresh();
}

QWidget* SourceQuestionsPanel::currentFace() const { return m_faces->currentWidget(); }

QString SourceQuestionsPanel::headerText() const { return sidebarRowText(m_list->column()->row(questionsHeaderKey)); }
QString SourceQuestionsPanel::hintText() const { return sidebarRowText(m_list->column()->row(questionsHintKey)); }

QList<SidebarCard*> SourceQuestionsPanel::builtCards() const
{
    // Goes through the "card" property that build() sets on each holder. The header and hint rows
    // have no such property, so the cast gives null and they are left out.
    QList<SidebarCard*> out;
    for (QWidget* w : m_list->column()->builtRows())
        if (auto* card = qobject_cast<SidebarCard*>(w->property("card").value<QObject*>()))
            out.append(card);
    return out;
}

// Call this after the model's lists or the view's open handler change. Unchanged data keeps the
// existing rows and only updates their hover and focus.
void SourceQuestionsPanel::refresh()
{
    const SourceReaderModel& m = m_view.model();
    const bool opens = bool(m_view.inputs().openQuestion);
    const qsizetype count = m_kind == Kind::questions ? m.questions().size() : m.citations().size();
    if (count == 0) {
        m_faces->setCurrentWidget(m_empty);
        // Clearing the copies makes the next non-empty list compare as different, even if it
        // equals the one shown before, so its rows are built again.
        m_questions.clear();
        m_citations.clear();
        m_list->column()->setRows({}, {}, 0);
        return;
    }
    m_faces->setCurrentWidget(m_list);
    // Whether a handler exists counts as a difference too, because the citations hint is worded
    // from it. Only the list of this panel's kind is compared.
    const bool same = m_opens == opens && (m_kind == Kind::questions ? m.questions() == m_questions : m.citations() == m_citations);
    if (!same) {
        m_opens = opens;
        m_questions = m.questions();
        m_citations = m.citations();
        // Key order fixes the row indexes build() relies on: 0 is the header, 1 to count are the
        // entries, and count + 1 is the hint, for citations only. Three citations give five keys,
        // with the hint at index 4.
        QStringList keys{questionsHeaderKey};
        if (m_kind == Kind::questions) {
            for (const SourceQuestionAnchor& q : m_questions)
                keys.append(q.questionID.toString(QUuid::WithoutBraces));
        } else {
            for (const SourceAnswerCitation& c : m_citations)
                keys.append(c.id.toString(QUuid::WithoutBraces));
            keys.append(questionsHintKey);
        }
        // Cards show their entry's values: every card is built again for a new list.
        m_list->column()->setRows({}, {}, 0);
        // The questions list ends with a card and gets 12 of space below it; the citations list
        // ends with the hint row and gets none.
        m_list->column()->setMargins(QMargins(0, 0, 0, m_kind == Kind::questions ? 12 : 0));
        m_list->column()->setRows(keys, [this](qsizetype index, QWidget* parent) { return build(index, parent); }, 110);
    }
    // Runs even when the rows were kept, since hover or focus may have changed without the list
    // changing.
    syncPresentation();
}

// Makes the widget for one row from the panel's copies, so a row index must be read against the
// keys last set in refresh().
QWidget* SourceQuestionsPanel::build(qsizetype index, QWidget* parent)
{
    const qsizetype count = m_kind == Kind::questions ? m_questions.size() : m_citations.size();
    if (index == 0) {
        QLabel* header = makeSidebarHeader(parent);
        header->setText(m_kind == Kind::questions ? side::questionsHeader(count) : side::citationsHeader(count));
        return header;
    }
    // Only citations get here: the questions list has no key after its last card.
    if (index > count) {
        // The hint offers the canvas only when a click can open some citation's question there.
        const bool opens = std::any_of(m_citations.cbegin(), m_citations.cend(), [this](const SourceAnswerCitation& c) {
            return side::opensQuestion(m_opens, c.notebookID);
        });
        return makeSidebarFooterHint(side::citationsHint(opens), parent);
    }
    SidebarCard* card = nullptr;
    // The hover callbacks capture this pointer and the entry's id by value, so they use neither
    // the panel nor the row index.
    SourceReaderView* view = &m_view;
    if (m_kind == Kind::questions) {
        const QUuid id = m_questions.at(index - 1).questionID;
        card = new QuestionCard(m_questions.at(index - 1), parent);
        card->hoverChanged = [view, id](bool entered) {
            view->updatePresentation([&](SourceReaderPresentation& s) {
                if (entered)
                    s.hoveredQuestionID = id;
                else
                    s.hoveredQuestionID.reset();
            });
        };
    } else {
        const QUuid id = m_citations.at(index - 1).id;
        card = new CitationCard(m_citations.at(index - 1), parent);
        card->hoverChanged = [view, id](bool entered) {
            view->updatePresentation([&](SourceReaderPresentation& s) {
                if (entered)
                    s.hoveredCitationID = id;
                else
                    s.hoveredCitationID.reset();
            });
        };
    }
    // Cards sit 12 in from the sides; the header and hint span the width.
    card->setContentsMargins(0, 0, 0, 0);
    // Rows count the header and the lists do not, so row 1 activates entry 0. The captured index
    // stays right because a changed list gets new cards.
    card->clicked = [this, index] { activate(index - 1); };
    auto* holder = new QWidget(parent);
    auto* pad = new QVBoxLayout(holder);
    pad->setContentsMargins(12, 0, 12, 0);
    card->setParent(holder);
    pad->addWidget(card);
    // The column knows the row by its holder, so this property is how builtCards() and
    // syncPresentation() find the card inside. The card is the holder's child, which owns it.
    holder->setProperty("card", QVariant::fromValue<QObject*>(card));
    return holder;
}

void SourceQuestionsPanel::activate(qsizetype index)
{
    SourceReaderModel& m = m_view.model();
    // Takes a copy of the handler, so the call below does not depend on the view's inputs staying
    // unchanged while the model handles the focus.
    const auto open = m_view.inputs().openQuestion;
    if (m_kind == Kind::questions) {
        if (index < 0 || index >= m_questions.size())
            return;
        // Copied rather than referenced: if focusing leads to a refresh, m_questions may be
        // replaced before the ids are used below.
        const SourceQuestionAnchor q = m_questions.at(index);
        // Focus is set first and in every case; opening follows only if the rule accepts the
        // handler's presence and the entry's notebook.
        m.focusQuestion(q);
        if (side::opensQuestion(bool(open), q.notebookID))
            open(q.notebookID, q.questionID);
    } else {
        if (index < 0 || index >= m_citations.size())
            return;
        const SourceAnswerCitation c = m_citations.at(index);
        m.focusCitation(c);
        if (side::opensQuestion(bool(open), c.notebookID))
            open(c.notebookID, c.questionID);
    }
}

// Writes the current hover and focus onto built cards without rebuilding them. Rows without a card
// give null, which fails both casts and is skipped.
void SourceQuestionsPanel::syncPresentation()
{
    const SourceReaderPresentation& s = m_view.presentation();
    const SourceReaderModel& m = m_view.model();
    for (QWidget* w : m_list->column()->builtRows()) {
        auto* card = qobject_cast<SidebarCard*>(w->property("card").value<QObject*>());
        if (auto* q = qobject_cast<QuestionCard*>(card)) {
            const QUuid id = q->question().questionID;
            // With nothing hovered the optional is empty and equals no id, so every question card
            // is set to not hovered.
            q->setHovered(s.hoveredQuestionID == id);
            q->setFocusColor(m.focusedQuestionID() == id
                                 ? std::optional<QColor>(TovanPalette::withAlpha(TovanPalette::color(SemanticColor::green), 0.35))
                                 : std::nullopt);
        } else if (auto* c = qobject_cast<CitationCard*>(card)) {
            const QUuid id = c->citation().id;
            c->setHovered(s.hoveredCitationID == id);
            // The focused citation may be absent, so it is tested before its id is read.
            const bool focused = m.focusedCitation() && m.focusedCitation()->id == id;
            c->setFocusColor(focused ? std::optional<QColor>(TovanPalette::withAlpha(TovanPalette::color(SemanticColor::orange), 0.42))
                                     : std::nullopt);
        }
    }
}

} // namespace tovan
