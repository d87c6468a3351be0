/*
 * Lays out the settings panel as a sidebar beside a scrolling detail pane and swaps the detail's
 * content when another section is chosen. A request from the sidebar goes to select(), which
 * updates the header, has showSection() build the new section and then lets runSelectionTask()
 * load usage if that section needs it. One section is live at a time, in m_section, and
 * m_selectionTask holds the stop source of the load begun for it. The close pill, Escape and the
 * account section all end in m_actions.close, which may be empty.
 */
#include "settings/view/TovanSettingsView.h"

#include "foundation/Async.h"
#include "settings/model/TovanSettingsModel.h"
#include "settings/view/SettingsCard.h"
#include "settings/view/SettingsPill.h"
#include "settings/view/SettingsSectionHeader.h"
#include "settings/view/SettingsSidebar.h"
#include "settings/view/TovanSettingsAboutSection.h"
#include "settings/view/TovanSettingsDataSection.h"
#include "settings/view/TovanSettingsUsageSection.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tovan {

namespace {
// A one-point vertical rule between the panes.
class SettingsPaneDivider : public QWidget {
public:
    explicit SettingsPaneDivider(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), SettingsColor::semantic(SemanticColor::separator).resolve(this));
    }
};

// The panel's outline, above everything in it: the secondary label colour at 16 %.
class SettingsPanelOutline : public QWidget {
public:
    // The outline covers the whole panel and lies on top, so it must let the mouse through;
    // otherwise it would take the clicks meant for the controls below.
    explicit SettingsPanelOutline(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(TovanPalette::withAlphaScaled(SettingsColor::semantic(SemanticColor::secondaryLabel).resolve(this), 0.16), 1));
        // A pen of width 1 is centred on its path, so the half-point inset keeps the stroke inside
        // the widget. The radius shrinks by the same half, from the surface's 18 to 17.5, to
        // follow its edge.
        p.drawPath(kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 17.5));
    }
};
} // namespace

TovanSettingsView::TovanSettingsView(TovanSettingsModel* model, TovanSettingsAccountSection::Account account,
                                     Actions actions, std::shared_ptr<TovanSettingsUpdater> updater, QWidget* parent,
                                     SettingsProductInfo product)
    : QWidget(parent),
      m_model(model),
      m_account(std::move(account)),
      m_actions(std::move(actions)),
      m_updater(std::move(updater)),
      m_product(std::move(product))
{
    setFont(TovanFonts::font(13));
    auto* panes = new QHBoxLayout(this);
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    m_sidebar = new SettingsSidebar(this);
    panes->addWidget(m_sidebar);
    panes->addWidget(new SettingsPaneDivider(this));

    auto* detail = new QWidget(this);
    detail->setFont(TovanFonts::font(12.5));
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    m_header = new SettingsSectionHeader(detail);
    detailLayout->addWidget(m_header);
    detailLayout->addWidget(new SettingsDivider(0, detail));
    m_scroll = new QScrollArea(detail);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget(m_scroll);
    m_column->setAutoFillBackground(false);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(22, 20, 22, 28);
    m_columnLayout->setSpacing(0);
    // The section keeps a column of at most 640 at the leading side, at the top.
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    // showSection() inserts the section before this spacer with a stretch of 100 against 0. The
    // spacer gets width only once the section reaches its maximum: in a row of 700, the section
    // takes 640 and the spacer 60.
    m_row->addStretch(0);
    m_columnLayout->addLayout(m_row);
    m_columnLayout->addStretch(1);
    m_scroll->setWidget(m_column);
    // The scroll area fills what it holds; the panel's surface shows through instead.
    m_column->setAutoFillBackground(false);
    detailLayout->addWidget(m_scroll, 1);
    panes->addWidget(detail, 1);

    // The outline and the close pill are in no layout, since they float over both panes;
    // resizeEvent() places them.
    m_outline = new SettingsPanelOutline(this);
    m_close = new SettingsPill(QString(), SettingsPillStyle{false, true}, this);
    m_close->setSymbol(QStringLiteral("xmark"), 12);
    m_close->setGlyphColor(SettingsColor::semantic(SemanticColor::secondaryLabel));
    m_close->setFixedSize(30, 30);
    m_close->setToolTip(QStringLiteral("Close Settings"));
    m_close->setAccessibleName(QStringLiteral("Close Settings"));
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_actions.close)
            m_actions.close();
    });

    m_sidebar->setSavedName(m_model->savedName());
    connect(m_model, &TovanSettingsModel::savedNameChanged, this, [this] { m_sidebar->setSavedName(m_model->savedName()); });
    connect(m_sidebar, &SettingsSidebar::selectionRequested, this,
            [this](TovanSettingsSection section, bool animated) { select(section, animated); });
    // The first section is set up by direct calls, because select() returns early for the section
    // that is already selected and would build nothing.
    m_sidebar->setSelection(m_selection, false);
    m_header->setSection(m_selection);
    showSection();
    runSelectionTask();
}

TovanSettingsView::~TovanSettingsView()
{
    cancelTasks();
}

// Asks the running load to stop and leaves a source without stop state, for which stop_possible()
// is false. Calling this again, or before any load, therefore does nothing. The request does not
// wait for the load to end.
void TovanSettingsView::cancelTasks()
{
    if (m_selectionTask.stop_possible())
        m_selectionTask.request_stop();
    m_selectionTask = std::stop_source(std::nostopstate);
}

std::optional<TovanSettingsSection> TovanSettingsView::hoveredSection() const { return m_sidebar->hoveredSection(); }
std::optional<TovanSettingsSection> TovanSettingsView::focusedSection() const { return m_sidebar->focusedSection(); }

// Null whenever another section is showing, as the cast then fails.
TovanSettingsAccountSection* TovanSettingsView::accountSection() const
{
    return qobject_cast<TovanSettingsAccountSection*>(m_section.data());
}

void TovanSettingsView::select(TovanSettingsSection section, bool animated)
{
    // The sidebar is told even when the section stays the same. The return below then keeps the
    // built section, its scroll position and any running load.
    m_sidebar->setSelection(section, animated);
    if (section == m_selection)
        return;
    // Must be set before the calls below, since showSection() and runSelectionTask() read
    // m_selection rather than take the section as an argument.
    m_selection = section;
    // A message about the name does not outlive leaving the section.
    m_model->clearNameMessage();
    m_header->setSection(section);
    showSection();
    runSelectionTask();
}

// Every change of section first stops the load begun by the previous one. Only the usage section
// starts a new one, unforced, unlike the section's own reload().
void TovanSettingsView::runSelectionTask()
{
    cancelTasks();
    if (m_selection != TovanSettingsSection::usage)
        return;
    m_selectionTask = std::stop_source();
    async::detach(m_model->loadUsage(false, m_selectionTask.get_token()));
}

void TovanSettingsView::showSection()
{
    // The old section is hidden at once and deleted later from the event loop, so it does not show
    // beside the new one and is not destroyed in the middle of its own event.
    if (m_section) {
        m_row->removeWidget(m_section);
        m_section->hide();
        m_section->deleteLater();
    }
    QWidget* content = nullptr;
    switch (m_selection) {
    case TovanSettingsSection::account: {
        QPointer<TovanSettingsView> self(this);
        content = new TovanSettingsAccountSection(
            m_model, m_account,
            [self] {
                if (self && self->m_actions.close)
                    self->m_actions.close();
            },
            m_actions.signOut, m_column);
        break;
    }
    case TovanSettingsSection::usage: content = new TovanSettingsUsageSection(m_model, m_column); break;
    case TovanSettingsSection::data:
        content = new TovanSettingsDataSection(m_updater.get(), m_product, {}, m_column);
        break;
    case TovanSettingsSection::about: content = new TovanSettingsAboutSection(m_updater.get(), m_product, m_column); break;
    }
    content->setMaximumWidth(maximumColumnWidth);
    // Vertically the section grows no taller than its size hint; spare height goes to the stretch
    // at the end of the column, which keeps the section at the top.
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    m_row->insertWidget(0, content, 100);
    m_section = content;
    content->show();
    // The scroll area is a Tab stop of its own, so the arrows scroll a section that holds no
    // control: it is named after the section it shows.
    m_scroll->setAccessibleName(settingsSection::headerTitle(m_selection));
    // Each section opens at its top, wherever the last one was scrolled to.
    m_scroll->verticalScrollBar()->setValue(0);
}

void TovanSettingsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(kit::continuousRoundedRect(QRectF(rect()), 18), SettingsPalette::surface().resolve(this));
}

void TovanSettingsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the pill 16 from the top and right edges: at a width of 820 its left edge is 820 − 16
    // − 30 = 774.
    m_close->move(width() - 16 - m_close->width(), 16);
    m_close->raise();
    m_outline->setGeometry(rect());
    // Raised after the pill, so the outline ends up above everything else in the panel.
    m_outline->raise();
}

void TovanSettingsView::keyPressEvent(QKeyEvent* event)
{
    // The exit command.
    if (event->key() == Qt::Key_Escape) {
        if (m_actions.close)
            m_actions.close();
        // Escape ends here even when no close action is set: it is not passed to the base class,
        // so it does not travel on to the parent widget.
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tovan
