/*
 * Builds the gap question screen and keeps it in step with a QuizGapComposerModel, which holds the
 * draft, the error and the answer. Typing and the submit button go to the model; its changed
 * signal leads to refresh(), which sets all state-dependent widgets again from the model.
 * refresh() silences the editor while writing to it, so a draft coming from the model does not
 * return as typed text. A draft too long for the editor is shown in part while the model keeps the
 * whole. Showing the screen starts the model and a short wait before the editor takes the focus;
 * hiding it ends that wait.
 */
#include "assessments/view/QuizGapComposerView.h"

#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizCard.h"
#include "assessments/view/QuizColors.h"
#include "assessments/view/QuizLabel.h"
#include "assessments/view/QuizScreenParts.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/FocusHoldingButton.h"
#include "ui-kit/LongTextNotice.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace tovan {

namespace quizgapcomposerview_detail {

constexpr int kColumnWidth = 760;

// The editor's frame: a faint fill in a rounded rectangle, outlined in orange while the editor holds
// the focus.
class EditorFrame : public QWidget {
public:
    explicit EditorFrame(QWidget* parent) : QWidget(parent) {}
    void setFocused(bool focused)
    {
        // Repaints on a real change alone; the focus event filter may report the same state again.
        if (focused != m_focused) {
            m_focused = focused;
            update();
        }
    }
    bool isFocused() const { return m_focused; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A stroke is centred on its path, so the 1.5-pixel focus outline reaches 0.75 to each
        // side; this inset keeps it inside the widget. The thinner outline uses the same box, so
        // the frame does not move when the focus comes or goes.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        const QPainterPath shape = kit::continuousRoundedRect(box, 13);
        painter.fillPath(shape, quizLook::role(SemanticColor::secondaryLabel, this, 0.035));
        if (m_focused)
            painter.strokePath(shape, QPen(quizLook::role(SemanticColor::orange, this, 0.65), 1.5));
        else
            painter.strokePath(shape, QPen(quizLook::role(SemanticColor::secondaryLabel, this, 0.14), 1));
    }

private:
    bool m_focused = false;
};

} // namespace quizgapcomposerview_detail

// The streamed answer: plain text, selectable, as tall as its text. Text that only grew is appended
// at the end, so a delta lays out only the last paragraph, not the whole answer again.
class QuizGapAnswerText : public QTextEdit {
public:
    explicit QuizGapAnswerText(QWidget* parent) : QTextEdit(parent)
    {
        setObjectName(QStringLiteral("quiz-gap-answer"));
        setFrameShape(QFrame::NoFrame);
        setReadOnly(true);
        setAcceptRichText(false);
        // Streamed pieces are inserted as edits and would otherwise pile up as undo steps nobody
        // can use.
        setUndoRedoEnabled(false);
        // Has to follow setReadOnly(), which puts in flags of its own without selection by
        // keyboard.
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(TovanFonts::font(TextStyle::body));
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        document()->setDocumentMargin(0);
        // The scroll bars are off, so the widget must grow with its text and leave scrolling to
        // the page around it. Rounding up keeps the last line whole: a document 61.2 high gets 62
        // pixels.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this](const QSizeF& size) { setFixedHeight(int(std::ceil(size.height()))); });
        // An empty document still measures one line, so the widget starts flat and takes a height
        // once the layout reports a size.
        setFixedHeight(0);
        refreshInk();
    }

    const QString& shownText() const { return m_shown; }
    // Equal text does nothing, text that extends the shown one adds its tail, and anything else
    // replaces the document. With "Gravity" shown, "Gravity pulls" is longer (13 against 7) and
    // begins with the same 7 characters, so just " pulls" is inserted; "Mass" would go through
    // setPlainText. The first piece of an answer takes that way too, as nothing is shown yet.
    void setAnswer(const QString& text)
    {
        if (text == m_shown)
            return;
        if (!m_shown.isEmpty() && text.size() > m_shown.size() && QStringView(text).left(m_shown.size()) == m_shown) {
            // A cursor of its own writes at the end, so text the reader has selected is not
            // replaced by the insertion.
            QTextCursor end(document());
            end.movePosition(QTextCursor::End);
            end.insertText(text.mid(m_shown.size()));
        } else {
            setPlainText(text);
        }
        m_shown = text;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QTextEdit::changeEvent(event);
        // refreshInk() sets the palette, which sends a PaletteChange straight back to this widget.
        // The flag ends that round; without it the two would call each other without end.
        if (!m_refreshing && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange))
            refreshInk();
    }

private:
    void refreshInk()
    {
        m_refreshing = true;
        QPalette p = palette();
        p.setColor(QPalette::Text, quizLook::role(SemanticColor::label, this));
        setPalette(p);
        m_refreshing = false;
    }
    // The answer as it was handed in. Comparing with it avoids building the whole string from the
    // document for each piece that arrives.
    QString m_shown;
    bool m_refreshing = false;
};

// The inputs are moved into m_inputs, so the body reads them from there and not from the emptied
// parameter. The clock is kept as a reference and has to outlive the view.
QuizGapComposerView::QuizGapComposerView(Inputs inputs, QWidget* parent, ContinuousClock& clock)
    : QWidget(parent), m_inputs(std::move(inputs)), m_clock(clock)
{
    // Made before the widgets, because buildBody() connects the submit button to it. As a child of
    // the view it is deleted with it.
    m_model = new QuizGapComposerModel(
        QuizGapComposerModel::Inputs{m_inputs.canvasID, m_inputs.parentQuestionID, m_inputs.principleID,
                                     m_inputs.gapID, m_inputs.initialDraft},
        m_inputs.repository, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());
    root->addWidget(new QuizDivider(Qt::Horizontal, 0, this));
    root->addWidget(buildBody(), 1);

    // Connected after both build calls, since refresh() uses the editor, the rows and the answer
    // card without null checks.
    connect(m_model, &QuizGapComposerModel::changed, this, &QuizGapComposerView::refresh);
    refresh();
}

// Drops a focus request still waiting when the view goes away.
QuizGapComposerView::~QuizGapComposerView() { m_focusTimer.cancel(); }

// Defined here because the header just forward-declares QuizLabel and QuizGapAnswerText; turning
// their pointers into QLabel and QTextEdit needs the full types.
QLabel* QuizGapComposerView::errorLabel() const { return m_errorText; }

QTextEdit* QuizGapComposerView::answerView() const { return m_answer; }

QString QuizGapComposerView::shownAnswer() const { return m_answer->shownText(); }

bool QuizGapComposerView::isComposerFocused() const { return m_editor->hasFocus(); }

QWidget* QuizGapComposerView::buildHeader()
{
    using namespace quizgapcomposerview_detail;
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("quiz-gap-header"));
    header->setFixedHeight(62);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(16);
    auto* back = new QuizPlainSymbolButton(QStringLiteral("Back to assessments"), QStringLiteral("arrow.left"), header);
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.backToAssessments)
            m_inputs.backToAssessments();
    });
    m_back = back;
    row->addWidget(back, 0, Qt::AlignVCenter);
    row->addWidget(new QuizDivider(Qt::Vertical, 25, header), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // With its partner below the titles, this stretch centres the two lines in the fixed height of
    // the header.
    titles->addStretch(1);
    auto* name = new QuizLabel(m_inputs.workspaceName, TovanFonts::font(TextStyle::headline), SemanticColor::label, header);
    titles->addWidget(name);
    titles->addWidget(new QuizLabel(QStringLiteral("Explore a first-principles gap"), TovanFonts::font(TextStyle::caption),
                                    SemanticColor::secondaryLabel, header));
    titles->addStretch(1);
    row->addLayout(titles);
    row->addStretch(1);
    return header;
}

// Makes the scrolling page with all its parts, including the error row, the submit row and the
// answer card, which refresh() later shows or hides. Nothing is created or deleted after this, so
// the member pointers stay valid for the life of the view.
QWidget* QuizGapComposerView::buildBody()
{
    using namespace quizgapcomposerview_detail;
    m_scroll = new QScrollArea(this);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    m_scroll->setAccessibleName(QStringLiteral("Explore a first-principles gap"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the width of the viewport, so long texts wrap and the hidden horizontal
    // scroll bar is not missed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);

    // Has no parent yet; the scroll area takes ownership at setWidget() below.
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(28, 34, 28, 34);
    pageRow->setSpacing(0);
    auto* columnHost = new QWidget(page);
    columnHost->setMaximumWidth(kColumnWidth);
    columnHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The column takes the width first, up to 760; what is left is shared on both sides.
    pageRow->addStretch(1);
    // On a page 1000 wide the margins leave 944: the column stops at 760 and each stretch gets 92.
    // On a narrow page the factor of 1000 against 1 gives the column practically all the width.
    pageRow->addWidget(columnHost, 1000);
    pageRow->addStretch(1);

    auto* column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    // Introduction.
    auto* intro = new QVBoxLayout;
    intro->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new QuizSymbolMark(QStringLiteral("sparkles"), SemanticColor::label, 18, columnHost), 0, Qt::AlignVCenter);
    titleRow->addWidget(new QuizLabel(QStringLiteral("Tovan proposed a starting question"),
                                      TovanFonts::font(TextStyle::title2, FontWeight::bold), SemanticColor::label, columnHost));
    titleRow->addStretch(1);
    intro->addLayout(titleRow);
    auto* explain = new QuizLabel(
        QStringLiteral("Edit it until it says what you want to understand. Nothing is added to your canvas until you submit."),
        TovanFonts::font(TextStyle::body), SemanticColor::secondaryLabel, columnHost);
    explain->setWordWrap(true);
    intro->addWidget(explain);
    column->addLayout(intro);

    // Editor.
    auto* editorColumn = new QVBoxLayout;
    editorColumn->setSpacing(9);
    editorColumn->addWidget(new QuizLabel(QStringLiteral("YOUR QUESTION"),
                                          quizScreen::tracked(TovanFonts::font(TextStyle::caption2, FontWeight::bold), 0.9),
                                          SemanticColor::tertiaryLabel, columnHost));
    auto* frame = new EditorFrame(columnHost);
    frame->setMinimumHeight(150);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(13, 13, 13, 13);
    auto* editor = new LongTextEdit(frame);
    // A paste that makes the question too long goes to the model whole and comes back held back.
    editor->setLongTextTaker([this](const QString& whole) { m_model->setDraft(whole); });
    m_editor = editor;
    m_editor->setObjectName(QStringLiteral("quiz-gap-editor"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(TovanFonts::font(20, FontWeight::medium, FontDesign::rounded));
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAutoFillBackground(false);
    // Tab moves on to the next control, so the keyboard is not caught in the editor.
    m_editor->setTabChangesFocus(true);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->document()->setDocumentMargin(0);
    // Focus events reach the editor and not the frame around it, so the view listens in and passes
    // the state on in eventFilter().
    m_editor->installEventFilter(this);
    m_editor->setAccessibleName(QStringLiteral("Your question"));
    frameLayout->addWidget(m_editor);
    m_longText = new LongTextNotice(frame);
    frameLayout->addWidget(m_longText);
    m_editorFrame = frame;
    editorColumn->addWidget(frame);
    column->addLayout(editorColumn);
    // Sends each edit to the model. The check matters when the text is held back: the editor then
    // has just the start of the draft, and sending that would overwrite the whole one. m_longText
    // must exist before this connection, as the handler reads it.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // While the draft is held back the editor shows only its beginning.
        if (!m_longText->holdsBack())
            m_model->setDraft(m_editor->toPlainText());
    });

    // Failure line.
    m_errorRow = new QWidget(columnHost);
    auto* errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(6);
    errorLayout->addWidget(new QuizSymbolMark(QStringLiteral("exclamationmark.triangle.fill"), SemanticColor::red, 12, m_errorRow),
                           0, Qt::AlignTop);
    m_errorText = new QuizLabel(QString(), TovanFonts::font(TextStyle::caption), SemanticColor::red, m_errorRow);
    m_errorText->setWordWrap(true);
    errorLayout->addWidget(m_errorText, 1);
    column->addWidget(m_errorRow);

    // Submit row.
    m_submitRow = new QWidget(columnHost);
    auto* submitLayout = new QHBoxLayout(m_submitRow);
    submitLayout->setContentsMargins(0, 0, 0, 0);
    submitLayout->setSpacing(12);
    auto* authorNote = new QuizLabel(QStringLiteral("You author the canvas node; Tovan only proposed the draft."),
                                     TovanFonts::font(TextStyle::caption), SemanticColor::tertiaryLabel, m_submitRow);
    authorNote->setWordWrap(true);
    submitLayout->addWidget(authorNote, 1, Qt::AlignVCenter);
    // Disabled while it asks, with the keyboard still on it: a failed ask is sent again by the same key.
    m_submit = new FocusHoldingButton<QuizButton>(QuizPrimaryButtonStyle{}, QStringLiteral("Submit to canvas"), m_submitRow);
    applyPointingHandCursor(m_submit);
    submitLayout->addWidget(m_submit, 0, Qt::AlignVCenter);
    column->addWidget(m_submitRow);
    // The click goes to the model and touches no widget here; what it changes appears when the
    // model emits changed.
    connect(m_submit, &QAbstractButton::clicked, m_model, &QuizGapComposerModel::submit);

    // Answer.
    m_answerCard = new QuizCard(columnHost);
    m_answerCard->setContentInset(20);
    auto* answerColumn = new QVBoxLayout(m_answerCard);
    answerColumn->setSpacing(10);
    answerColumn->addWidget(new QuizLabel(QStringLiteral("ANSWER"),
                                          quizScreen::tracked(TovanFonts::font(TextStyle::caption2, FontWeight::bold), 0.9),
                                          SemanticColor::tertiaryLabel, m_answerCard));
    m_answer = new QuizGapAnswerText(m_answerCard);
    answerColumn->addWidget(m_answer);
    column->addWidget(m_answerCard);
    // Keeps the parts together at the top when the page is taller than they are.
    column->addStretch(1);

    // Comes last, because a scroll area expects the page to have its layout when it is handed
    // over.
    m_scroll->setWidget(page);
    return m_scroll;
}

// Safe to repeat at any time: it derives each widget's state from the model and remembers nothing
// between calls.
void QuizGapComposerView::refresh()
{
    const QuizGapComposerModel& model = *m_model;
    // After a keystroke the editor already shows the model's draft, so it is left alone. Writing
    // it again would send the caret to the end while someone types in the middle.
    if (!m_longText->showsIn(m_editor, model.draft())) {
        // Without this the rewrite would fire textChanged and go back to the model as a fresh
        // edit.
        const QSignalBlocker block(m_editor);
        m_longText->showIn(m_editor, model.draft());
        m_editor->moveCursor(QTextCursor::End);
    }
    m_editor->setEnabled(model.isEditorEnabled());
    // Asked after the draft was shown, so the answer fits the text now in the editor. A held back
    // draft can be read but not edited, because an edit would apply to its beginning alone.
    m_editor->setReadOnly(!model.isEditorEnabled() || m_longText->holdsBack());

    m_errorRow->setVisible(model.error().has_value());
    m_errorText->setText(model.error().value_or(QString()));

    // Once a question has been created the whole row goes, note and button alike, which rules out
    // a second submission from here.
    m_submitRow->setVisible(!model.createdQuestionID());
    m_submit->setEnabled(model.canSubmit());
    m_submit->setBusy(model.isSubmitting());
    m_submit->setText(model.isSubmitting() ? QStringLiteral("Asking…") : QStringLiteral("Submit to canvas"));
    m_submit->setTrailingSymbol(model.isSubmitting() ? QString() : QStringLiteral("arrow.right"));
    // The style receives finished colours, not roles, so they have to be looked up again for a new
    // scheme; changeEvent() calls refresh() for that reason.
    m_submit->setButtonStyle(QuizPrimaryButtonStyle{quizLook::role(SemanticColor::label, this),
                                                    quizWindowBackground(colorSchemeOf(this))});

    m_answerCard->setVisible(!model.answer().isEmpty());
    // Cheap to call on each change, since unchanged text returns at once and grown text is just
    // appended.
    m_answer->setAnswer(model.answer());
}

void QuizGapComposerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window
    // returns. The screen was not newly opened then, so the model is not told again and the focus
    // stays where it was.
    if (event->spontaneous())
        return;
    m_model->appear();
    // The model hears of each showing by the program, the callback of the first one alone. The
    // flag is set before the call, so a callback that shows the view again does not run twice.
    if (!m_appeared) {
        m_appeared = true;
        if (m_inputs.onAppear)
            m_inputs.onAppear();
    }
    // The wait may end after the view is gone; the guarded pointer is null then and the request
    // does nothing.
    QPointer<QuizGapComposerView> self(this);
    m_focusTimer = m_clock.schedule(kFocusDelay, [self] {
        if (self)
            self->focusComposer();
    });
}

void QuizGapComposerView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // A wait cut short would end in the focus request, but a hidden editor cannot take the focus,
    // and asking for it could steal the focus of the screen shown next: the request is dropped.
    m_focusTimer.cancel();
}

void QuizGapComposerView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The submit capsule takes the label colour of the scheme shown.
    if (m_submit && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange))
        refresh();
}

void QuizGapComposerView::focusComposer() { m_editor->setFocus(Qt::OtherFocusReason); }

// Watches without taking part: the base class gets the event and the editor still handles its own
// focus. The cast holds because buildBody() stores nothing but an EditorFrame in m_editorFrame,
// and does so before the editor can gain the focus.
bool QuizGapComposerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        static_cast<quizgapcomposerview_detail::EditorFrame*>(m_editorFrame)->setFocused(event->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, event);
}

// The scroll area's viewport and the page do not fill their backgrounds, so this one colour shows
// behind the whole screen.
void QuizGapComposerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), quizLook::role(SemanticColor::windowBackground, this));
}

} // namespace tovan
