// The pieces of the source detail screen that follow the learning map: an expanded topic's steps
// and notebook creation, the ladder and notebooks cards, and the summary line.

#include "foundation/Async.h"
#include "foundation/CountedNoun.h"
#include "sources/model/SourceDetailModel.h"
#include "sources/view/SourceDetailView.h"
#include "sources/view/SourceDetailWidgets.h"
#include "ui-kit/NotebookArtwork.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanTableRowButton.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovan {

using namespace sourcedetail;

namespace {
namespace sourcedetailpieces_detail {

// The colour is read from `parent`, while `owner` becomes the label's Qt parent; the two often
// differ because the label sits deeper than the widget the colours are taken from. The colour is
// fixed when the label is built, so a palette change shows only after the view rebuilds its
// column.
QLabel* caption(const QString& text, const QWidget* parent, QWidget* owner, bool wraps = true)
{
    return textLabel(text, TovanFonts::font(TextStyle::caption), role(SemanticColor::secondaryLabel, parent), owner, wraps);
}

// One step of a topic: its number in a circle (with a line down to the next step) and its texts.
QWidget* stepRow(const SourcePrinciple& step, qsizetype i, qsizetype n, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("step"));
    auto* layout = row(widget, 12);
    auto* numbers = new QWidget(widget);
    numbers->setFixedWidth(26);
    auto* numbersLayout = column(numbers, 0);
    auto* circle = new CircleLabel(QString::number(i + 1), 26, role(SemanticColor::windowBackground, parent),
                                   withOpacity(role(SemanticColor::secondaryLabel, parent), 0.22), numbers);
    circle->setObjectName(QStringLiteral("stepNumber"));
    circle->setFont(TovanFonts::font(TextStyle::caption, FontWeight::semibold));
    setTextColor(circle, role(SemanticColor::secondaryLabel, parent));
    numbersLayout->addWidget(circle, 0, Qt::AlignHCenter);
    // `i` counts from 0 and `n` is the number of steps. With three steps, 0 and 1 get a connector
    // that stretches over the height left below the circle; step 2 gets plain stretch, which keeps
    // its circle at the top.
    if (i < n - 1) {
        auto* connector = new FilledPanel(withOpacity(role(SemanticColor::secondaryLabel, parent), 0.18), numbers);
        connector->setObjectName(QStringLiteral("stepConnector"));
        connector->setFixedWidth(1);
        numbersLayout->addWidget(connector, 1, Qt::AlignHCenter);
    } else {
        numbersLayout->addStretch(1);
    }
    layout->addWidget(numbers);
    auto* texts = new QWidget(widget);
    texts->setObjectName(QStringLiteral("stepTexts"));
    // The gap between steps is this bottom margin and not layout spacing: stepsArea() stacks the
    // rows with spacing 0, so the connector beside the texts runs on through the 18 pixels to the
    // next circle. Spacing between the rows would break the line.
    auto* textsLayout = column(texts, 4, QMargins(0, 0, 0, i < n - 1 ? 18 : 4));
    auto* title = textLabel(step.title, TovanFonts::font(TextStyle::subheadline, FontWeight::semibold),
                            role(SemanticColor::label, parent), texts, true);
    title->setObjectName(QStringLiteral("stepTitle"));
    auto* detail = caption(step.detail, parent, texts);
    detail->setObjectName(QStringLiteral("stepDetail"));
    textsLayout->addWidget(title);
    textsLayout->addWidget(detail);
    layout->addWidget(texts, 1);
    return widget;
}

// Picks one of three contents for an expanded topic: a loading line, an error with a retry button,
// or the steps. A state entry in the model wins over steps that are already known, so a reload
// hides them until the entry is gone.
QWidget* stepsArea(const std::shared_ptr<SourceDetailModel>& model, const SourceTopic& topic, QWidget* parent)
{
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("stepsArea"));
    auto* layout = column(area, 0);
    const auto state = model->principleState().constFind(topic.id);
    if (state != model->principleState().cend() && state->kind == SourceDetailModel::PrincipleState::Kind::loading) {
        auto* loading = caption(QStringLiteral("Building this topic from first principles\u2026"), parent, area);
        loading->setObjectName(QStringLiteral("stepsLoading"));
        layout->addWidget(loading);
        return area;
    }
    // The loading kind has returned above, so an entry that gets here is shown as an error with
    // its message.
    if (state != model->principleState().cend()) {
        auto* line = new QWidget(area);
        auto* lineLayout = row(line);
        auto* message = textLabel(state->message, TovanFonts::font(TextStyle::caption), role(SemanticColor::red, parent),
                                  line, true);
        message->setObjectName(QStringLiteral("stepsError"));
        lineLayout->addWidget(message);
        auto* retry = new QPushButton(QStringLiteral("Retry"), line);
        retry->setObjectName(QStringLiteral("stepsRetry"));
        // The id is copied because the topic reference belongs to the caller and may be gone by
        // the time of the click. The captured shared pointer keeps the model alive for the button.
        const QUuid id = topic.id;
        QObject::connect(retry, &QPushButton::clicked, retry, [model, id] { async::detach(model->loadPrinciples(id)); });
        lineLayout->addWidget(retry);
        lineLayout->addStretch(1);
        layout->addWidget(line);
        return area;
    }
    // Steps held by the model for this topic take the place of those that came with it. An entry
    // with an empty list counts as known too, and then no rows are shown; topic.principles is used
    // only where there is no entry.
    const auto known = model->principlesByTopic().constFind(topic.id);
    const QList<SourcePrinciple> steps = known != model->principlesByTopic().cend() ? *known : topic.principles;
    for (qsizetype i = 0; i < steps.size(); ++i)
        layout->addWidget(stepRow(steps.at(i), i, steps.size(), area));
    return area;
}

// Built from the extraction alone, one rung per chapter in list order; it reads nothing from the
// model and has no actions.
QWidget* ladderCard(const SourceExtraction& extraction, QWidget* parent)
{
    auto* card = new DetailCard(parent);
    card->setObjectName(QStringLiteral("ladderCard"));
    auto* layout = column(card, 12, QMargins(16, 16, 16, 16));
    auto* heading = new QWidget(card);
    auto* headingLayout = row(heading);
    headingLayout->addWidget(textLabel(QStringLiteral("The ladder"), TovanFonts::font(TextStyle::headline), ladderAccent(), heading));
    headingLayout->addStretch(1);
    headingLayout->addWidget(caption(QStringLiteral("what depends on what"), parent, heading, false));
    layout->addWidget(heading);
    for (qsizetype i = 0; i < extraction.chapters.size(); ++i) {
        const SourceChapter& chapter = extraction.chapters.at(i);
        // The colour follows the chapter's position, as in makeChapterCard(), so a rung and its
        // chapter card share both number and colour.
        const QColor c = chapterColor(i);
        auto* rung = new QWidget(card);
        rung->setObjectName(QStringLiteral("rung"));
        auto* rungLayout = row(rung);
        auto* number = new CircleLabel(QString::number(i + 1), 25, withOpacity(c, 0.11), QColor(), rung);
        number->setObjectName(QStringLiteral("rungNumber"));
        number->setFont(TovanFonts::font(TextStyle::caption, FontWeight::bold));
        setTextColor(number, c);
        rungLayout->addWidget(number, 0, Qt::AlignTop);
        auto* texts = new QWidget(rung);
        auto* textsLayout = column(texts, 4);
        textsLayout->addWidget(textLabel(chapter.title, TovanFonts::font(TextStyle::subheadline, FontWeight::bold),
                                         role(SemanticColor::label, parent), texts, true));
        QStringList titles;
        // At most four topics are named. A chapter with six shows the first four joined by slashes
        // and gives no sign of the other two; one without topics gets an empty caption. The type
        // is spelled out because std::min cannot deduce one type from an int and a qsizetype.
        for (qsizetype t = 0; t < std::min<qsizetype>(4, chapter.topics.size()); ++t)
            titles << chapter.topics.at(t).title;
        auto* topics = caption(titles.join(QStringLiteral(" / ")), parent, texts);
        topics->setObjectName(QStringLiteral("rungTopics"));
        textsLayout->addWidget(topics);
        rungLayout->addWidget(texts, 1);
        rungLayout->addWidget(textLabel(QStringLiteral("Not started"), TovanFonts::font(TextStyle::caption2),
                                        role(SemanticColor::label, parent), rung),
                              0, Qt::AlignTop);
        layout->addWidget(rung);
    }
    layout->addWidget(caption(QStringLiteral("Each rung assumes the ones below it. Weak rungs make everything above feel "
                                             "harder than it is."),
                              parent, card));
    return card;
}

// One clickable notebook whose click flips its link to the source. `linked` is the state at build
// time and decides the caption, the symbol and what the click asks for, so the row has to be built
// again after the link changes; the view does that when the model reports a change.
QWidget* notebookRow(const std::shared_ptr<SourceDetailModel>& model, const SourceNotebookSummary& notebook, bool linked,
                     QWidget* parent)
{
    auto* button = new TovanTableRowButton(TovanTableRowButtonStyle{0.04, 0.08, true}, parent);
    button->setObjectName(QStringLiteral("notebookRow"));
    button->setProperty("notebookID", notebook.id);
    button->setCursor(Qt::PointingHandCursor);
    // While a link change is under way for one notebook, the rows of the others are disabled as
    // well, so a second change cannot be started from this card.
    button->setEnabled(!model->changingLinkNotebookID());
    auto* layout = row(button, 12, QMargins(0, 3, 0, 3));
    auto* art = new NotebookArtwork(notebook.id, 42, button);
    art->setFixedSize(42, 42);
    art->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(art, 0, Qt::AlignVCenter);
    auto* texts = new QWidget(button);
    texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* textsLayout = column(texts, 2);
    auto* title = textLabel(notebook.title, TovanFonts::font(TextStyle::subheadline, FontWeight::semibold),
                            role(SemanticColor::label, parent), texts);
    title->setObjectName(QStringLiteral("notebookTitle"));
    auto* use = caption(linked ? QStringLiteral("Uses this source") : QStringLiteral("Workspace source"), parent, texts, false);
    use->setObjectName(QStringLiteral("notebookUse"));
    textsLayout->addWidget(title);
    textsLayout->addWidget(use);
    // Read as what it shows: the row's texts are labels inside the button.
    button->setAccessibleName(notebook.title + QStringLiteral(", ") + use->text());
    layout->addWidget(texts, 1, Qt::AlignVCenter);
    // The comparison is false while no change is running, so the bar appears in the changing
    // notebook's row and the other rows keep their symbol.
    if (model->changingLinkNotebookID() == notebook.id) {
        auto* progress = new QProgressBar(button);
        progress->setObjectName(QStringLiteral("linkProgress"));
        // An equal minimum and maximum of 0 makes Qt show a busy indicator instead of a share of
        // work done.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(40, 6);
        layout->addWidget(progress, 0, Qt::AlignVCenter);
    } else {
        auto* mark = linked ? symbolLabel(QStringLiteral("checkmark.circle.fill"), notebooksAccent(), 18, button)
                            : symbolLabel(QStringLiteral("plus.circle"), role(SemanticColor::secondaryLabel, parent), 18, button);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(mark, 0, Qt::AlignVCenter);
    }
    // Runs after the last label is added, since it reaches only labels that exist by now, nested
    // ones included. Without it a press on a text would land on the label and not on the button.
    for (QLabel* label : button->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QUuid id = notebook.id;
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [model, id, linked] { async::detach(model->setNotebookLink(id, !linked)); });
    return button;
}

// Lists the workspace's notebooks with their link state. The count in the heading comes from the
// linked ids and not from the rows, so an id with no notebook in the workspace list is counted as
// well.
QWidget* notebooksCard(const std::shared_ptr<SourceDetailModel>& model, const SourceDetail& detail, QWidget* parent)
{
    auto* card = new DetailCard(parent);
    card->setObjectName(QStringLiteral("notebooksCard"));
    auto* layout = column(card, 12, QMargins(16, 16, 16, 16));
    auto* heading = new QWidget(card);
    auto* headingLayout = row(heading);
    headingLayout->addWidget(
        textLabel(QStringLiteral("In your notebooks"), TovanFonts::font(TextStyle::headline), notebooksAccent(), heading));
    headingLayout->addStretch(1);
    auto* count = caption(QString::number(detail.linkedNotebookIDs.size()) + QStringLiteral(" linked"), parent, heading, false);
    count->setObjectName(QStringLiteral("linkedCount"));
    headingLayout->addWidget(count);
    layout->addWidget(heading);
    if (detail.workspaceNotebooks.isEmpty()) {
        auto* empty = caption(QStringLiteral("Create a notebook to pull this source into it."), parent, card);
        empty->setObjectName(QStringLiteral("noNotebooks"));
        layout->addWidget(empty);
    } else {
        for (const auto& notebook : detail.workspaceNotebooks)
            layout->addWidget(notebookRow(model, notebook, detail.linkedNotebookIDs.contains(notebook.id), card));
        // The hint stands below the rows and needs at least one of them, since it tells the reader
        // to choose a notebook above; an empty workspace gets the other text instead.
        if (detail.linkedNotebookIDs.isEmpty()) {
            auto* hint = caption(QStringLiteral("Workspace only \u2014 choose a notebook above to link it."), parent, card);
            hint->setObjectName(QStringLiteral("workspaceOnlyHint"));
            layout->addWidget(hint);
        }
    }
    // Independent of the list, so a failed change is told below the rows, which stay in place.
    if (const auto& error = model->linkError()) {
        auto* line = textLabel(*error, TovanFonts::font(TextStyle::caption), role(SemanticColor::red, parent), card, true);
        line->setObjectName(QStringLiteral("linkError"));
        layout->addWidget(line);
    }
    return card;
}

} // namespace sourcedetailpieces_detail
} // namespace

// Without an extraction there is nothing to count, and the source's status stands in. Otherwise
// topics are summed over the chapters: chapters with 4, 5 and 3 topics are counted as 3 chapters
// and 12 topics. The number of linked notebooks is added in both singular and plural forms through
// countedNoun().
QString SourceDetailView::summaryLine(const SourceDetail& detail)
{
    if (!detail.extraction)
        return detail.source.statusLabel();
    qsizetype topics = 0;
    for (const auto& chapter : detail.extraction->chapters)
        topics += chapter.topics.size();
    const qsizetype linked = detail.linkedNotebookIDs.size();
    return countedNoun(detail.extraction->chapters.size(), QStringLiteral("chapter"), QStringLiteral("chapters"))
         + QStringLiteral(" \u00B7 ") + countedNoun(topics, QStringLiteral("topic"), QStringLiteral("topics"))
         + QStringLiteral(" extracted \u00B7 linked to ")
         + countedNoun(linked, QStringLiteral("notebook"), QStringLiteral("notebooks"));
}

// Fills the panel of an expanded topic: its steps, the button that makes a notebook from it, and
// the outcome of the last creation if it belongs to this topic. It keeps no state, so progress and
// results appear when the view rebuilds the panel from the model.
QWidget* SourceDetailView::topicDetail(const std::shared_ptr<SourceDetailModel>& model, const SourceTopic& topic,
                                       QWidget* parent)
{
    using namespace sourcedetailpieces_detail;
    auto* widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("topicDetail"));
    auto* layout = column(widget, 12);
    layout->addWidget(stepsArea(model, topic, widget));

    auto* create = new QWidget(widget);
    auto* createLayout = row(create);
    // One optional id serves two purposes. If topic A is being made into a notebook, A's button
    // reads as creating, while the buttons of A and B are both disabled because the id is set at
    // all.
    const auto creating = model->creatingNotebookTopicID();
    auto* button = new ProminentButton(creating == topic.id ? QStringLiteral("Creating\u2026") : QStringLiteral("Create notebook"),
                                       navy(), create);
    button->setObjectName(QStringLiteral("createNotebookButton"));
    button->setEnabled(!creating);
    button->setMinimumHeight(32);
    button->setFont(TovanFonts::font(TextStyle::body, FontWeight::semibold));
    const QUuid id = topic.id;
    QObject::connect(button, &QPushButton::clicked, button, [model, id] { async::detach(model->createNotebook(id)); });
    createLayout->addWidget(button);
    createLayout->addStretch(1);
    createLayout->addWidget(caption(QStringLiteral("Includes this topic and its prerequisites"), parent, create, false));
    layout->addWidget(create);

    // The id keeps the message under the topic it was made from; the second test guards the
    // dereference of the created notebook below.
    if (model->createdNotebookTopicID() == topic.id && model->createdNotebook()) {
        auto* line = new QWidget(widget);
        line->setObjectName(QStringLiteral("createdLine"));
        auto* lineLayout = row(line, 5);
        const QColor green = role(SemanticColor::green, parent);
        lineLayout->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), green, 12, line));
        auto* text = textLabel(QStringLiteral("Created ") + model->createdNotebook()->title, TovanFonts::font(TextStyle::caption),
                               green, line);
        text->setObjectName(QStringLiteral("createdText"));
        lineLayout->addWidget(text);
        lineLayout->addStretch(1);
        layout->addWidget(line);
    }
    // The same pairing for a failure: the id must match and the text must be there before it is
    // dereferenced.
    if (model->notebookCreationErrorTopicID() == topic.id && model->notebookCreationError()) {
        auto* line = textLabel(*model->notebookCreationError(), TovanFonts::font(TextStyle::caption),
                               role(SemanticColor::red, parent), widget, true);
        line->setObjectName(QStringLiteral("creationError"));
        layout->addWidget(line);
    }
    return widget;
}

// Stacks the ladder over the notebooks card. `extraction` is the one inside `detail`, already
// dereferenced by makeExtractionArea(), so this method needs no test for a missing one. The width
// is left to that caller, which fixes it in the wide arrangement.
QWidget* SourceDetailView::sideColumn(const std::shared_ptr<SourceDetailModel>& model, const SourceExtraction& extraction,
                                      const SourceDetail& detail, QWidget* parent)
{
    using namespace sourcedetailpieces_detail;
    auto* side = new QWidget(parent);
    side->setObjectName(QStringLiteral("sideColumn"));
    auto* layout = column(side, 15);
    layout->addWidget(ladderCard(extraction, side));
    layout->addWidget(notebooksCard(model, detail, side));
    // Takes up spare height, so the two cards keep their own heights at the top.
    layout->addStretch(1);
    return side;
}

} // namespace tovan
