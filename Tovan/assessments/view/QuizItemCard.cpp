/*
 * Shows one quiz item as a raised card, with choice rows or a text editor for the answer.
 * showItem() throws away the old contents and builds new ones, so it comes first; showDraft() and
 * showError() then update those in place. Clicks and typing leave through the Actions callbacks,
 * and a clicked row is not marked until showDraft() brings the choice back. Long questions and
 * choices are shortened for display, while callbacks and comparisons use the full choice. Choice
 * rows may be made later than the card, so the chosen answer and the graded state are kept for
 * them.
 */
#include "assessments/view/QuizItemCard.h"

#include "assessments/model/QuizChoiceLetter.h"
#include "assessments/model/QuizSessionPresentation.h"
#include "assessments/view/QuizChoiceFill.h"
#include "assessments/view/QuizColors.h"
#include "assessments/view/QuizFeedbackPanel.h"
#include "assessments/view/QuizLabel.h"
#include "assessments/view/QuizScreenParts.h"
#include "foundation/ShownText.h"
#include "ui-kit/LongTextNotice.h"
#include "ui-kit/AccessibleSelection.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/SchemeInk.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>

namespace tovan {

namespace {
namespace quizitemcard_detail {

constexpr double kCardRadius = 18;
constexpr int kCardInset = 26;
// Space kept free around the card inside the widget, because a shadow painted outside the widget
// would be clipped.
constexpr int kShadowRoom = quizItemCardShadowRoom;

// Shared by the measuring in heightForWidth() and the drawing in paintEvent(); with two different
// fonts the text could outgrow its row.
QFont choiceFont() { return TovanFonts::font(TextStyle::body, FontWeight::medium); }
QFont letterFont() { return TovanFonts::font(TextStyle::subheadline, FontWeight::bold); }
constexpr double kCheckSize = 18;

// The rounded field behind the answer editor.
class EditorFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel of inset puts the 1-pixel outline wholly inside the widget, where its outer
        // half would otherwise be cut off.
        const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
        p.fillPath(shape, quizLook::role(SemanticColor::secondaryLabel, this, 0.035));
        p.strokePath(shape, QPen(quizLook::role(SemanticColor::secondaryLabel, this, 0.14), 1));
    }
};

// A target principle as a small capsule.
class PrincipleChip : public QLabel {
public:
    PrincipleChip(const QString& title, QWidget* parent) : QLabel(parent)
    {
        // Set before the text, so a title that looks like markup is shown as written.
        setTextFormat(Qt::PlainText);
        setText(title);
        setFont(TovanFonts::font(TextStyle::caption, FontWeight::semibold));
        setFixedHeight(24);
        setContentsMargins(8, 0, 8, 0);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner block ends this painter before QLabel::paintEvent() opens its own, as two
            // painters may not be active on one widget.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(kit::capsule(QRectF(rect())), quizLook::role(SemanticColor::secondaryLabel, this, 0.07));
        }
        QLabel::paintEvent(event);
    }
};

} // namespace quizitemcard_detail
} // namespace


// ---- Choice row ------------------------------------------------------------------------------------

QuizChoiceRow::QuizChoiceRow(qint64 position, const QString& choice, QWidget* parent)
    : QAbstractButton(parent), m_letter(quizChoiceLetter(position)), m_choice(choice)
{
    // m_choice keeps the full text, which identifies the answer; m_shown is the part that is
    // drawn, measured and read out.
    const ShownText shown = shownText(choice, quizSession::shownChoiceLength);
    m_shown = shown.text;
    m_cut = shown.cut;
    setText(m_shown);
    // The two-argument form of arg() fills both places in one pass, so a choice that itself
    // contains "%1" is left as it is.
    setAccessibleName(QStringLiteral("%1. %2").arg(m_letter, m_shown));
    // One of the choices, read out as chosen while it is the answer.
    accessibleSelection::mark(this, QAccessible::RadioButton);
    accessibleSelection::setChosen(this, false);
    // Reached with Tab but not by clicking, so a mouse click does not bring up the focus ring.
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag the layout would not ask heightForWidth(), and wrapped choices would not
    // get their extra lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyPointingHandCursor(this);
}

void QuizChoiceRow::setSelected(bool selected)
{
    // Returning early spares a repaint and keeps the accessible state from being set again with
    // nothing new.
    if (selected == m_selected)
        return;
    m_selected = selected;
    accessibleSelection::setChosen(this, selected);
    update();
}

QColor QuizChoiceRow::fill() const
{
    return m_selected ? quizLook::role(SemanticColor::green, this, 0.055) : quizLook::role(SemanticColor::secondaryLabel, this, 0.025);
}

QColor QuizChoiceRow::outline() const
{
    return m_selected ? quizLook::role(SemanticColor::green, this, 0.55) : quizLook::role(SemanticColor::secondaryLabel, this, 0.13);
}

// Gives the left edge and width of the text; the height is left at zero for callers to fill in.
// The room for the check mark is reserved even on an unchosen row, so choosing it does not wrap
// the text anew. In a very narrow row the width stays at 10 at least.
QRectF QuizChoiceRow::textRect(double width) const
{
    const double left = kInset + kDisc + 13;
    const double right = width - kInset - quizitemcard_detail::kCheckSize - 13;
    return QRectF(left, 0, std::max(10.0, right - left), 0);
}

// Remembers the last width and its height, since layouts ask for the same width repeatedly. That
// holds as long as the shown text and the font stay as they are after construction.
int QuizChoiceRow::heightForWidth(int width) const
{
    if (width == m_measuredWidth)
        return m_measuredHeight;
    const QRectF area = textRect(width);
    // The box is far taller than a choice needs, so wrapping is limited by the width alone.
    const QRectF text = QFontMetricsF(quizitemcard_detail::choiceFont()).boundingRect(QRectF(0, 0, area.width(), 10000),
                                                                 Qt::TextWordWrap | Qt::AlignLeft, m_shown);
    m_measuredWidth = width;
    // Rounds up and adds 12 pixels above and below: text 40.3 high gives 41 + 24 = 65, unless the
    // minimum height is larger.
    m_measuredHeight = std::max<int>(kMinimumHeight, int(std::ceil(text.height())) + 2 * 12);
    return m_measuredHeight;
}

QSize QuizChoiceRow::sizeHint() const { return {480, heightForWidth(480)}; }
QSize QuizChoiceRow::minimumSizeHint() const { return {200, kMinimumHeight}; }

void QuizChoiceRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    p.fillPath(shape, fill());
    p.strokePath(shape, QPen(outline(), 1));

    const QColor secondary = quizLook::role(SemanticColor::secondaryLabel, this);
    const QColor green = quizLook::role(SemanticColor::green, this);
    const QRectF disc(kInset, (height() - kDisc) / 2.0, kDisc, kDisc);
    p.setPen(Qt::NoPen);
    p.setBrush(m_selected ? green : TovanPalette::withAlpha(secondary, 0.08));
    p.drawEllipse(disc);
    p.setFont(quizitemcard_detail::letterFont());
    p.setPen(m_selected ? QColor(Qt::white) : secondary);
    p.drawText(disc, Qt::AlignCenter, m_letter);

    const QRectF area = textRect(width());
    p.setFont(quizitemcard_detail::choiceFont());
    p.setPen(quizLook::role(SemanticColor::label, this));
    // Uses the font, width and word wrap that heightForWidth() measured with, so the lines break
    // at the same places.
    p.drawText(QRectF(area.left(), 0, area.width(), height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_shown);
    if (m_selected)
        TovanSymbols::paint(&p, QRectF(width() - kInset - quizitemcard_detail::kCheckSize, (height() - quizitemcard_detail::kCheckSize) / 2, quizitemcard_detail::kCheckSize, quizitemcard_detail::kCheckSize),
                            QStringLiteral("checkmark.circle.fill"), green);
    if (hasFocus()) {
        p.setPen(QPen(quizLook::role(SemanticColor::accent, this), 2));
        // The brush still holds the disc's fill; left in place, it would paint over the whole row
        // along with the ring.
        p.setBrush(Qt::NoBrush);
        p.drawPath(kit::continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12));
    }
}

// ---- Card ------------------------------------------------------------------------------------------

QuizItemCard::QuizItemCard(Actions actions, QWidget* parent) : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("quizItemCard"));
    m_layout = new QVBoxLayout(this);
    // The top margin is 4 smaller and the bottom one 4 larger, matching the card's shift in
    // paintEvent(). The contents thus keep 26 pixels to the card's edge on all four sides.
    m_layout->setContentsMargins(quizitemcard_detail::kCardInset + quizitemcard_detail::kShadowRoom, quizitemcard_detail::kCardInset + quizitemcard_detail::kShadowRoom - 4, quizitemcard_detail::kCardInset + quizitemcard_detail::kShadowRoom,
                                 quizitemcard_detail::kCardInset + quizitemcard_detail::kShadowRoom + 4);
    m_layout->setSpacing(20);
    // A row made late comes with the current answer and the graded lock.
    m_choiceFill = new QuizChoiceFill(
        [this](qsizetype position, const QString& choice, QWidget* column) {
            auto* row = new QuizChoiceRow(position, choice, column);
            row->setEnabled(!m_graded);
            row->setSelected(row->choice() == m_selectedChoice);
            // The click reports the full choice, captured by value so that it lasts as long as the
            // row. The row's own look waits for showDraft().
            connect(row, &QAbstractButton::clicked, this, [this, choice] {
                if (m_actions.choose)
                    m_actions.choose(choice);
            });
            return row;
        },
        this);
}

QList<QuizChoiceRow*> QuizItemCard::choiceRows() const { return m_choiceFill->rowsAs<QuizChoiceRow>(); }
bool QuizItemCard::isMakingChoices() const { return m_choiceFill->isFilling(); }

// Takes the card back to its empty state. The filling of choices stops first, because it works on
// a column that is among the parts deleted next. Deleting at once, not later, means no old widget
// remains beside the new ones when showItem() goes on.
void QuizItemCard::clear()
{
    m_choiceFill->clear();
    m_selectedChoice.clear();
    for (QWidget* part : std::as_const(m_parts))
        delete part;
    m_parts.clear();
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QLayout* inner = item->layout())
            delete inner;
        delete item;
    }
    // These pointed into the deleted parts. They must be null because the accessors, showDraft()
    // and showError() test them to learn whether there is anything to show.
    m_type = nullptr;
    m_chips.clear();
    m_question = nullptr;
    m_cutNotices.clear();
    m_editorFrame = nullptr;
    m_editor = nullptr;
    m_longText = nullptr;
    m_feedback = nullptr;
    m_error = nullptr;
    m_errorText = nullptr;
}

void QuizItemCard::showItem(const QuizSessionItem& item, const std::optional<QuizResponseResult>& result)
{
    clear();
    // Set before anything is built, as the choice rows and the editor read it to decide whether
    // they accept input.
    m_graded = result.has_value();

    auto* kind = new QWidget(this);
    auto* kindRow = new QHBoxLayout(kind);
    kindRow->setContentsMargins(0, 0, 0, 0);
    kindRow->setSpacing(8);
    m_type = new QuizLabel(quizSession::typeLabel(item.type),
                           quizScreen::tracked(TovanFonts::font(TextStyle::caption2, FontWeight::bold), 0.7),
                           SemanticColor::purple, kind);
    kindRow->addWidget(m_type);
    for (const QuizPrincipleProvenance& principle : item.principles) {
        // Principles in other roles get no chip, so the row names just what the question is aimed
        // at.
        if (principle.role != QuizPrincipleRole::target)
            continue;
        auto* chip = new quizitemcard_detail::PrincipleChip(principle.title, kind);
        kindRow->addWidget(chip);
        m_chips.append(chip);
    }
    kindRow->addStretch(1);
    m_layout->addWidget(kind);
    m_parts.append(kind);

    // A text too long for the screen shows its first part and says so; the item stays whole.
    const auto addCutNotice = [this](const QString& notice) {
        auto* label = new QuizLabel(notice, TovanFonts::font(TextStyle::caption), SemanticColor::secondaryLabel, this);
        label->setWordWrap(true);
        m_layout->addWidget(label);
        m_parts.append(label);
        m_cutNotices.append(label);
    };
    const ShownText question = shownText(item.question, quizSession::shownQuestionLength);
    m_question = new QuizLabel(question.text, TovanFonts::font(27, FontWeight::semibold, FontDesign::rounded),
                               SemanticColor::label, this);
    m_question->setWordWrap(true);
    m_question->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_layout->addWidget(m_question);
    m_parts.append(m_question);
    // The notice is given the length of the full question, not of the part on screen.
    if (question.cut)
        addCutNotice(quizSession::questionCutNotice(item.question.size()));

    if (item.type == QuizItemType::multipleChoice) {
        auto* choices = new QWidget(this);
        auto* column = new QVBoxLayout(choices);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(9);
        // Limits how many rows are made. With more choices than that, the notice below is given
        // the full number.
        const qsizetype shownChoices = std::min(item.choices.size(), quizSession::shownChoiceCount);
        m_choiceFill->fill(choices, item.choices, shownChoices);
        bool choiceCut = false;
        // Looks at the item's texts and not at the rows, which may not all exist yet. It stops at
        // the first shortened choice, because one notice speaks for them all.
        for (qsizetype i = 0; i < shownChoices && !choiceCut; ++i)
            choiceCut = shownText(item.choices.at(i), quizSession::shownChoiceLength).cut;
        m_layout->addWidget(choices);
        m_parts.append(choices);
        if (shownChoices < item.choices.size())
            addCutNotice(quizSession::choicesCutNotice(item.choices.size()));
        if (choiceCut)
            addCutNotice(quizSession::choiceTextCutNotice());
    } else {
        // Every type other than multiple choice is answered in writing; the type just sets the
        // height of the field.
        m_editorFrame = new quizitemcard_detail::EditorFrame(this);
        m_editorFrame->setFixedHeight(quizSession::editorHeight(item.type));
        auto* frame = new QVBoxLayout(m_editorFrame);
        frame->setContentsMargins(11, 11, 11, 11);
        auto* editor = new LongTextEdit(m_editorFrame);
        // A paste that makes the answer too long goes to the model whole and comes back held back.
        editor->setLongTextTaker([this](const QString& whole) {
            if (m_actions.write)
                m_actions.write(whole);
        });
        m_editor = editor;
        m_editor->setObjectName(QStringLiteral("quizAnswerEditor"));
        m_editor->setAccessibleName(quizSession::answerFieldName());
        m_editor->setFrameShape(QFrame::NoFrame);
        m_editor->setFont(TovanFonts::font(TextStyle::body));
        // Tab goes on to "Check answer" instead of typing a tab into the answer.
        m_editor->setTabChangesFocus(true);
        m_editor->viewport()->setAutoFillBackground(false);
        m_editor->setAutoFillBackground(false);
        // A graded answer stays readable but can no longer be changed.
        m_editor->setEnabled(!m_graded);
        frame->addWidget(m_editor);
        m_longText = new LongTextNotice(m_editorFrame);
        frame->addWidget(m_longText);
        // While the text is held back, reporting the editor's contents would replace the full
        // answer with its beginning. The notice is created before this connection because the
        // handler asks it.
        connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
            // While the answer is held back the editor shows only its beginning.
            if (m_actions.write && m_editor && !m_longText->holdsBack())
                m_actions.write(m_editor->toPlainText());
        });
        m_layout->addWidget(m_editorFrame);
        m_parts.append(m_editorFrame);
    }

    if (result) {
        // The callback is passed on even when empty; the panel then leaves out its explore button.
        m_feedback = new QuizFeedbackPanel(*result, item.citations, m_actions.exploreGap, this);
        m_layout->addWidget(m_feedback);
        m_parts.append(m_feedback);
    }

    // Built for each item but kept hidden, so showError() just has to fill and show it. Added
    // last, it appears under the feedback.
    m_error = new QWidget(this);
    auto* errorRow = new QHBoxLayout(m_error);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(6);
    auto* errorIcon = new QLabel(m_error);
    schemeInk::followSymbol(errorIcon, QStringLiteral("exclamationmark.triangle.fill"), SemanticColor::red, 12);
    m_errorText = new QuizLabel(QString(), TovanFonts::font(TextStyle::caption), SemanticColor::red, m_error);
    m_errorText->setWordWrap(true);
    errorRow->addWidget(errorIcon, 0, Qt::AlignTop);
    errorRow->addWidget(m_errorText, 1);
    m_layout->addWidget(m_error);
    m_parts.append(m_error);
    // On a card already on screen the new parts show at once, not a turn of the loop later.
    for (QWidget* part : std::as_const(m_parts))
        part->setVisible(part != m_error);
}

// Brings the card in line with the stored draft: the chosen row, or the written text. A draft
// without a matching choice leaves all rows unmarked.
void QuizItemCard::showDraft(const LocalQuizDraft& draft)
{
    // Kept for rows that are made after this call, which compare themselves with it.
    m_selectedChoice = draft.selectedChoice;
    for (QuizChoiceRow* row : choiceRows())
        row->setSelected(row->choice() == draft.selectedChoice);
    // Text the editor already shows is left alone, so the caret does not jump to the end during
    // typing. There is no editor on a multiple choice card.
    if (m_editor && !m_longText->showsIn(m_editor, draft.responseText)) {
        // Keeps this rewrite from going out through the write callback as if it had been typed.
        const QSignalBlocker quiet(m_editor);
        m_longText->showIn(m_editor, draft.responseText);
        m_editor->moveCursor(QTextCursor::End);
    }
}

void QuizItemCard::showError(const std::optional<QString>& error, bool alsoWhenGraded)
{
    // Before the first showItem() there is no error row, and the message is dropped.
    if (!m_error)
        return;
    // A graded card suppresses errors unless the caller asks for them.
    const bool shown = error.has_value() && (!m_graded || alsoWhenGraded);
    // Has to be worked out before the text and visibility change below. The same message shown
    // twice in a row is announced once; after it was hidden, it counts as new and is announced
    // again.
    const bool news = shown && (m_error->isHidden() || m_errorText->text() != *error);
    m_errorText->setText(shown ? *error : QString());
    m_error->setVisible(shown);
    if (news)
        TovanAnnouncer::shared().announce(m_error, *error);
}

QString QuizItemCard::typeLabel() const { return m_type ? m_type->text() : QString(); }

QStringList QuizItemCard::cutNotices() const
{
    QStringList notices;
    for (QLabel* label : m_cutNotices)
        notices.append(label->text());
    return notices;
}

QStringList QuizItemCard::principleChips() const
{
    QStringList titles;
    for (QLabel* chip : m_chips)
        titles.append(chip->text());
    return titles;
}

// Tests the row's own hidden flag, so the result is right even while the card is not on screen.
// errorText() builds on it and is empty whenever the row is hidden.
QWidget* QuizItemCard::errorLabel() const { return m_error && !m_error->isHidden() ? m_error : nullptr; }
QString QuizItemCard::errorText() const { return errorLabel() ? m_errorText->text() : QString(); }

void QuizItemCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card sits 4 pixels above the middle of the widget, which leaves more room below, where
    // the shadow falls.
    const QRectF card = QRectF(rect()).adjusted(quizitemcard_detail::kShadowRoom, quizitemcard_detail::kShadowRoom - 4, -quizitemcard_detail::kShadowRoom, -quizitemcard_detail::kShadowRoom - 4);
    // Painted before the fill, so that the card covers the part of the shadow beneath it.
    TovanShadow::paintRoundedRect(p, card, quizitemcard_detail::kCardRadius, QColor::fromRgbF(0, 0, 0, 0.035), 9, QPointF(0, 4));
    const QPainterPath shape = kit::continuousRoundedRect(card, quizitemcard_detail::kCardRadius);
    // The card stands out of the window's colour on the control surface.
    p.fillPath(shape, quizLook::role(SemanticColor::controlBackground, this));
    // The outline's path lies half a pixel inside the card's edge. Its radius shrinks by the same
    // half, from 18 to 17.5, so the corners stay parallel to the filled shape.
    p.strokePath(kit::continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), quizitemcard_detail::kCardRadius - 0.5),
                 QPen(quizLook::role(SemanticColor::secondaryLabel, this, 0.15), 1));
}

} // namespace tovan
