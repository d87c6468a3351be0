/*
 * Shows one workspace's notes as a single page that is swapped inside a layout: progress while the
 * notebooks are fetched, then either the notes view or a failure page whose Retry starts the fetch
 * again. Every swap begins with clearPage, so at most one page exists at a time. Each fetch has
 * its own stop source, and the destructor signals the latest one. The builder at the end fills the
 * Setup from a destination request.
 */
#include "app/destinations/WorkspaceNotesDestination.h"

#include "app/WorkspaceListNavigator.h"
#include "app/destinations/DestinationScreens.h"
#include "backend/TovanFailurePresentation.h"
#include "foundation/Async.h"
#include "notes/model/WorkspaceNotesModel.h"
#include "notes/view/WorkspaceNotesView.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovan {

namespace {
namespace notesdestination_detail {

// The section's own header until the workspace screen supplies one: the workspace and "Notes".
class NotesSectionHeader : public QWidget {
public:
    NotesSectionHeader(const QString& workspaceName, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("notesSectionHeader"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(32, 24, 32, 4);
        layout->setSpacing(2);
        m_caption = new QLabel(this);
        m_caption->setTextFormat(Qt::PlainText);
        m_caption->setText(workspaceName);
        m_caption->setFont(TovanFonts::font(TextStyle::subheadline, FontWeight::medium));
        auto* title = new QLabel(this);
        title->setTextFormat(Qt::PlainText);
        title->setText(QStringLiteral("Notes"));
        title->setFont(TovanFonts::font(TextStyle::largeTitle, FontWeight::bold));
        layout->addWidget(m_caption);
        layout->addWidget(title);
        refreshLook();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange)
            refreshLook();
        QWidget::changeEvent(event);
    }

private:
    void refreshLook()
    {
        // Starts from the label's current palette, so only the text colour is replaced.
        QPalette p = m_caption->palette();
        p.setColor(QPalette::WindowText, TovanPalette::color(SemanticColor::secondaryLabel, colorSchemeOf(this)));
        m_caption->setPalette(p);
    }
    QLabel* m_caption;
};

} // namespace notesdestination_detail
} // namespace

WorkspaceNotesScreen::WorkspaceNotesScreen(Setup setup, QWidget* parent)
    : QWidget(parent), m_setup(std::move(setup)), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("workspaceNotesScreen"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    fetchNotebooks();
}

// Signals the token held by the running fetch; it does not wait for that fetch to end.
WorkspaceNotesScreen::~WorkspaceNotesScreen() { m_stop.request_stop(); }

void WorkspaceNotesScreen::clearPage()
{
    // Deleting a widget also takes it out of its layout, so no removeWidget is needed. The view
    // and failure pointers name this same object when they are set, so they must be reset along
    // with it. On the first call the page is null and the delete does nothing.
    delete m_page;
    m_page = nullptr;
    m_notesView = nullptr;
    m_failure = nullptr;
}

void WorkspaceNotesScreen::ready()
{
    // The callback is taken out before it is called, so it runs at most once. If the first fetch
    // fails and Retry then succeeds, the failure page has already used it and the notes page finds
    // it empty.
    if (auto onReady = std::exchange(m_setup.onReady, {}))
        onReady();
}

void WorkspaceNotesScreen::fetchNotebooks()
{
    clearPage();
    m_page = makeProgressPage(WorkspaceNotesView::loadingLabel, this);
    m_layout->addWidget(m_page);
    // The old source must be signalled before it is replaced, because afterwards nothing here
    // could reach its token. A stop_source cannot be rearmed once stopped, so the token passed
    // below has to come from the new one.
    m_stop.request_stop();
    m_stop = std::stop_source();
    async::start(
        this, m_setup.services.fetchNotebooks(m_setup.workspaceID, m_stop.get_token()),
        [this](QList<WorkspaceNotebook> notebooks) { showNotes(std::move(notebooks)); },
        [this](std::exception_ptr error) { showFailure(error); });
}

void WorkspaceNotesScreen::showNotes(QList<WorkspaceNotebook> notebooks)
{
    clearPage();
    // The model is a child of the screen and not of the page, so clearPage leaves it alone. The
    // route's block id is handed over only here, at construction.
    if (!m_model)
        m_model = new WorkspaceNotesModel(m_setup.workspaceID, m_setup.services.notesRepository, std::nullopt,
                                          m_setup.initialBlockID, this);
    auto* header = new notesdestination_detail::NotesSectionHeader(m_setup.workspaceName, nullptr);
    m_notesView = new WorkspaceNotesView(header, *m_model, std::move(notebooks), m_setup.openQuestion, this);
    m_page = m_notesView;
    m_layout->addWidget(m_page);
    m_page->show();
    // Called last, so that onReady finds the page already in the layout.
    ready();
}

void WorkspaceNotesScreen::showFailure(const std::exception_ptr& error)
{
    clearPage();
    // Title and message are joined into one text: a title "Offline" with the message "Try again."
    // reads "Offline. Try again."
    const TovanFailurePresentation presentation(error, WorkspaceNotesModel::failureSubject);
    m_failure = new ContentUnavailableView(QStringLiteral("Couldn\u2019t load your notes"),
                                           QStringLiteral("wifi.exclamationmark"),
                                           presentation.title + QStringLiteral(". ") + presentation.message, this);
    m_failure->setAction(QStringLiteral("Retry"), [this] { fetchNotebooks(); });
    m_page = m_failure;
    m_layout->addWidget(m_page);
    // A failure page counts as something shown, so it ends the wait just as the notes do.
    ready();
}

QWidget* workspaceNotesScreen(const DestinationScreenRequest& request)
{
    // std::get throws if the arguments hold another alternative, so this builder may be called
    // only for a route that carries workspace arguments.
    const auto& workspace = std::get<WorkspaceExperienceArguments>(request.arguments);
    const HomeDestination& destination = request.destination();
    WorkspaceNotesScreen::Setup setup;
    setup.workspaceID = workspace.workspaceID;
    // A route may arrive without a name; the name is then looked up by the workspace id.
    setup.workspaceName = workspace.workspaceName.isEmpty() ? request.workspaceName(workspace.workspaceID)
                                                            : workspace.workspaceName;
    setup.initialBlockID = workspace.noteBlockID;
    setup.services = request.services.notes;
    const WorkspaceListNavigator::CanvasScreenActions actions =
        request.navigator.canvasScreenActions(workspace.workspaceID, destination);
    setup.openQuestion = actions.openNotebookQuestion;
    setup.onReady = request.navigator.readyAction(destination);
    return new WorkspaceNotesScreen(std::move(setup), request.parent);
}

} // namespace tovan
