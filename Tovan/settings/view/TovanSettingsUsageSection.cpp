/*
 * Shows the account's AI usage as one of three faces, chosen from the model's usage state. Each
 * usageStateChanged leads to refresh(), which drops the old face with clear() and builds the next
 * one from nothing, so labels are not patched in place. The make helpers build the dashboard block
 * by block and fill the member pointers and lists that the accessors read. Those members point
 * into the widget tree under m_content, so a pointer taken from an accessor must not be kept past
 * the next state change.
 */
#include "settings/view/TovanSettingsUsageSection.h"

#include "foundation/Async.h"
#include "settings/model/TovanSettingsModel.h"
#include "settings/model/UsageFormats.h"
#include "settings/view/SettingsCard.h"
#include "settings/view/SettingsPill.h"
#include "settings/view/SettingsSectionHeader.h"
#include "settings/view/UsageMetric.h"
#include "settings/view/UsageTrend.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/TovanFonts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tovan {

// Related operations share a hue, so two breakdown rows can carry the same colour: quizGeneration
// and quizGrading are both amber. The hue tells the family, and the row's name tells the
// operation.
SettingsHue usageOperationHue(AccountUsageOperation operation)
{
    // There is no default label, so a compiler that checks switches over enums can point out an
    // operation added later without a hue.
    switch (operation) {
    case AccountUsageOperation::answer:
    case AccountUsageOperation::answerRegeneration:
    case AccountUsageOperation::simplerAnswer:
    case AccountUsageOperation::answerFollowups: return SettingsHue::violet;
    case AccountUsageOperation::learningRecords: return SettingsHue::green;
    case AccountUsageOperation::quizGeneration:
    case AccountUsageOperation::quizGrading: return SettingsHue::amber;
    case AccountUsageOperation::sourcePrinciples:
    case AccountUsageOperation::sourceExtraction:
    case AccountUsageOperation::sourceEmbedding: return SettingsHue::blue;
    case AccountUsageOperation::queryEmbedding: return SettingsHue::teal;
    }
    // Reached only by a value outside the enumerators listed above; violet keeps the function
    // returning a valid hue.
    return SettingsHue::violet;
}

namespace {
namespace usagesection_detail {

// Built on the first call and then shared by the labels here. It holds the semantic colour rather
// than a resolved one, so no particular widget's appearance is fixed in it.
const SettingsColor& secondaryText()
{
    static const SettingsColor color = SettingsColor::semantic(SemanticColor::secondaryLabel);
    return color;
}

// The operation's 8 × 8 mark.
class UsageDot : public QWidget {
public:
    UsageDot(SettingsHue hue, QWidget* parent) : QWidget(parent), m_hue(hue) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved against this widget on each paint instead of being stored. A
        // radius of 3 on a side of 8 stays under half, so the mark is a rounded square and not a
        // circle.
        p.fillPath(kit::continuousRoundedRect(QRectF(rect()), 3), settingsHue::color(m_hue).resolve(this));
    }

private:
    SettingsHue m_hue;
};

} // namespace usagesection_detail
} // namespace

using namespace usagesection_detail;

// The share is clamped before it is stored, so share(), the fill's width and its opacity agree and
// the fill cannot run past the track: 1.2 becomes 1.0 and fills 55 pixels, 0.4 fills 22.
UsageShareBar::UsageShareBar(SettingsHue hue, double share, QWidget* parent)
    : QWidget(parent), m_hue(hue), m_share(std::clamp(share, 0.0, 1.0))
{
    setFixedSize(55, 6);
}

double UsageShareBar::fillOpacity() const { return usageBreakdown::shareOpacity(m_share); }

// Paints the full track first and the fill over its left end, so the unfilled part stays visible
// as the remainder.
void UsageShareBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    const double radius = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(SettingsPalette::subtleFill().resolve(this));
    p.drawRoundedRect(track, radius, radius);
    // A zero share leaves the bare track; nothing is drawn for a fill without width.
    if (m_share <= 0)
        return;
    QColor fill = settingsHue::color(m_hue).resolve(this);
    // This replaces the alpha of the resolved colour instead of scaling it, so the share alone
    // decides how strong the fill looks.
    fill.setAlphaF(fillOpacity());
    p.setBrush(fill);
    const QRectF filled(track.left(), track.top(), fillWidth(), track.height());
    // A fill narrower than the bar's height takes half its own width as horizontal radius: a share
    // of 0.05 is 2.75 pixels wide and gets 1.375, while the vertical radius stays 3.
    p.drawRoundedRect(filled, std::min(radius, filled.width() / 2), radius);
}

// Formats the entry into labels once; the row keeps the operation but not the entry, so new
// figures need a new row. The divisor is the same for the whole card, which makes the bars
// comparable from row to row.
UsageBreakdownRow::UsageBreakdownRow(const AccountUsageEnvelope::Breakdown& entry, qint64 divisor, QWidget* parent)
    : QWidget(parent), m_operation(entry.operation)
{
    const SettingsHue hue = usageOperationHue(entry.operation);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 14, 18, 14);
    row->addWidget(new UsageDot(hue, this), 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    m_name = new SettingsText(accountUsageOperation::displayName(entry.operation), SettingsPalette::ink(), 0,
                              FontWeight::regular, this);
    names->addWidget(m_name);
    // Only embedding is tested for, so an entry of another kind reads "Generation".
    m_kind = new SettingsText(entry.kind == AccountUsageKind::embedding ? QStringLiteral("Embedding")
                                                                          : QStringLiteral("Generation"),
                              secondaryText(), TovanFonts::pixelSize(TextStyle::caption2), FontWeight::regular, this);
    names->addWidget(m_kind);
    row->addLayout(names);
    // The stretch takes the spare width, which pushes the events, tokens and bar to the trailing
    // edge.
    row->addStretch(1);
    m_events = new SettingsText(usageFormats::eventCountText(entry.counters.operations), secondaryText(), 0,
                                FontWeight::regular, this);
    row->addWidget(m_events, 0, Qt::AlignVCenter);
    m_tokens = new SettingsText(usageFormats::compactNumber(entry.counters.totalTokens), SettingsPalette::ink(), 0,
                                FontWeight::regular, this);
    // Each row has a layout of its own and cannot see its neighbours' widths. The fixed 60 here
    // and the fixed 55 of the bar are what line the token figures and bars up as columns.
    m_tokens->setFixedWidth(60);
    m_tokens->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_tokens, 0, Qt::AlignVCenter);
    m_bar = new UsageShareBar(hue, usageBreakdown::share(entry.counters.totalTokens, divisor), this);
    row->addWidget(m_bar, 0, Qt::AlignVCenter);
}

QString UsageBreakdownRow::name() const { return m_name->text(); }
QString UsageBreakdownRow::kindText() const { return m_kind->text(); }
QString UsageBreakdownRow::eventsText() const { return m_events->text(); }
QString UsageBreakdownRow::tokensText() const { return m_tokens->text(); }

QString TovanSettingsUsageSection::emptyBreakdownText()
{
    return QStringLiteral("Answers, source processing, semantic search, learning records, and quizzes will appear "
                          "here after you use them.");
}

QString TovanSettingsUsageSection::privacyNoteText()
{
    return QStringLiteral("Tovan records privacy-safe per-account counts; prompts, answers, source content, and email "
                          "are never stored in usage telemetry. Existing generation history is included, while "
                          "embedding history starts with this version. Cost is an estimate, not a bill or usage limit.");
}

// Builds the first face at once from the state the model already holds, since the signal tells
// only of later changes. A section opened after a finished load therefore starts on the dashboard.
TovanSettingsUsageSection::TovanSettingsUsageSection(TovanSettingsModel* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(14);
    connect(m_model, &TovanSettingsModel::usageStateChanged, this, &TovanSettingsUsageSection::refresh);
    refresh();
}

// Takes the current face off the layout and resets what pointed into it. Before the first face
// m_content is null and only the resets run.
void TovanSettingsUsageSection::clear()
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        // Deletion waits for the event loop, so the old face must leave the layout and be hidden
        // now, or it would still show beside its successor. It is deferred because a click on
        // "Refresh" or "Try Again" can lead here while that button is still handling the click.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = nullptr;
    // On the failed face this is the same widget as m_content, already scheduled for deletion
    // above, so only the pointer is dropped.
    m_failure = nullptr;
    m_refresh = nullptr;
    m_period = nullptr;
    m_metrics.clear();
    m_trend = nullptr;
    m_breakdownRows.clear();
    m_breakdownDividers = 0;
    m_emptyBreakdown = false;
    m_details.clear();
    m_privacyNote = nullptr;
}

QString TovanSettingsUsageSection::failureMessage() const { return m_failure ? m_failure->description() : QString(); }
QPushButton* TovanSettingsUsageSection::retryButton() const { return m_failure ? m_failure->actionButton() : nullptr; }
QString TovanSettingsUsageSection::periodText() const { return m_period ? m_period->text() : QString(); }

// Both detail cards share one list and the first match wins, so a label has to be unique across
// the two. An unknown label, or a face without a dashboard, gives a null string.
QString TovanSettingsUsageSection::detailValue(const QString& label) const
{
    for (const auto& [name, value] : m_details)
        if (name == label)
            return value->text();
    return {};
}

// Starts the load without waiting for it; the outcome comes back through usageStateChanged and
// refresh(). No stop token is passed, so this load is not tied to the stop source that
// TovanSettingsView keeps for the load on opening the section.
void TovanSettingsUsageSection::reload()
{
    // A forced load shows the loading face at once; its result replaces it.
    QPointer<TovanSettingsModel> model(m_model);
    if (model)
        async::detach(model->loadUsage(true));
}

void TovanSettingsUsageSection::refresh()
{
    // This has to come before the building below: the helpers append to m_metrics, m_details and
    // m_breakdownRows, and clearing afterwards would wipe the new face's entries.
    clear();
    const auto& state = m_model->usageState();
    if (const auto* failed = std::get_if<TovanSettingsModel::Failed>(&state)) {
        m_face = Face::failed;
        m_failure = new ContentUnavailableView(failureTitle(), QStringLiteral("wifi.exclamationmark"), failed->message, this);
        m_failure->setMinimumHeight(300);
        m_failure->setToldWhenShown(true);
        // The callback is stored in the failure view, so it holds a guarded pointer and does
        // nothing once the section is gone.
        QPointer<TovanSettingsUsageSection> self(this);
        m_failure->setAction(QStringLiteral("Try Again"), [self] {
            if (self)
                self->reload();
        });
        // One widget under two pointers: m_content for layout and removal, m_failure for reading
        // the message and the button.
        m_content = m_failure;
    } else if (const auto* loaded = std::get_if<TovanSettingsModel::Loaded>(&state)) {
        m_face = Face::loaded;
        m_content = makeDashboard(loaded->usage);
    } else {
        // Taken for each state that is neither Failed nor Loaded, which is why a model that has
        // not loaded yet also shows progress.
        m_face = Face::loading;
        m_content = makeProgressPage(loadingText(), this);
        m_content->setMinimumHeight(240);
    }
    m_layout->addWidget(m_content);
}

// Stacks the blocks in the order they are added. They all hang below one dashboard widget, so
// clear() removes the whole face by deleting that single parent.
QWidget* TovanSettingsUsageSection::makeDashboard(const AccountUsageEnvelope& usage)
{
    auto* dashboard = new QWidget(this);
    auto* blocks = new QVBoxLayout(dashboard);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(14);
    blocks->addWidget(makeHeader(usage, dashboard));
    blocks->addWidget(makeMetricGrid(usage, dashboard));

    auto* week = new SettingsCard(SettingsPalette::subtleFill(), dashboard);
    week->addRow(new SettingsCardHeader(QStringLiteral("Last 7 days"), week));
    auto* chartPad = new QWidget(week);
    auto* chartLayout = new QVBoxLayout(chartPad);
    chartLayout->setContentsMargins(18, 18, 18, 18);
    m_trend = new UsageTrend(usage.last7Days.daily, chartPad);
    chartLayout->addWidget(m_trend);
    week->addRow(chartPad);
    blocks->addWidget(week);

    const QLocale locale;
    const auto& t = usage.totals;
    // The two calls to makeDetailCard both append to m_details: these four rows come first, the
    // five reliability rows after them.
    blocks->addWidget(makeDetailCard(QStringLiteral("Token mix"),
                                     {{QStringLiteral("Input"), usageFormats::standardNumber(t.inputTokens, locale)},
                                      {QStringLiteral("Output"), usageFormats::standardNumber(t.outputTokens, locale)},
                                      {QStringLiteral("Embeddings"), usageFormats::standardNumber(t.embeddingTokens, locale)},
                                      {QStringLiteral("Cached input"), usageFormats::standardNumber(t.cachedInputTokens, locale)}},
                                     dashboard));
    blocks->addWidget(makeBreakdownCard(usage, dashboard));
    blocks->addWidget(makeDetailCard(QStringLiteral("Reliability and reuse"),
                                     {{QStringLiteral("Provider calls"), usageFormats::standardNumber(t.providerRequests, locale)},
                                      {QStringLiteral("Retries"), usageFormats::standardNumber(t.retries, locale)},
                                      {QStringLiteral("Cache reuse"), usageFormats::standardNumber(t.cacheReads, locale)},
                                      {QStringLiteral("Average latency"), usageFormats::latencyText(t.averageLatencyMs)},
                                      {QStringLiteral("Monthly limit"), usageFormats::monthlyLimitText(usage.limit, locale)}},
                                     dashboard));
    blocks->addWidget(makePrivacyNote(dashboard));
    return dashboard;
}

// The refresh pill is made here and nowhere else, so refreshButton() is null while loading or
// after a failure; the failed face offers its own retry instead.
QWidget* TovanSettingsUsageSection::makeHeader(const AccountUsageEnvelope& usage, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(new SettingsText(QStringLiteral("This month"), SettingsPalette::ink(), 13.5, FontWeight::semibold, header));
    m_period = new SettingsText(usageFormats::usagePeriodText(usage.period), secondaryText(),
                                TovanFonts::pixelSize(TextStyle::caption), FontWeight::regular, header);
    titles->addWidget(m_period);
    row->addLayout(titles);
    row->addStretch(1);
    m_refresh = new SettingsPill(QStringLiteral("Refresh"), SettingsPillStyle{false, false}, header);
    m_refresh->setSymbol(QStringLiteral("arrow.clockwise"), 12);
    connect(m_refresh, &QAbstractButton::clicked, this, &TovanSettingsUsageSection::reload);
    row->addWidget(m_refresh, 0, Qt::AlignVCenter);
    return header;
}

// Describes the tiles in a local table and turns each into a UsageMetric, in reading order. The
// periods differ: four tiles cover the month's totals, one the last seven days and one the
// lifetime.
QWidget* TovanSettingsUsageSection::makeMetricGrid(const AccountUsageEnvelope& usage, QWidget* parent)
{
    struct Tile {
        SettingsHue hue;
        const char* symbol;
        const char* title;
        QString value;
        const char* note;
    };
    const QLocale locale;
    const Tile tiles[] = {
        {SettingsHue::violet, "sparkles", "AI activity", usageFormats::standardNumber(usage.totals.operations, locale),
         "events this month"},
        {SettingsHue::blue, "text.word.spacing", "Tokens", usageFormats::compactNumber(usage.totals.totalTokens, locale),
         "input, output, embeddings"},
        {SettingsHue::green, "checkmark.circle", "Success rate", usageFormats::successRateText(usage.totals),
         "completed activities"},
        {SettingsHue::amber, "calendar", "Last 7 days",
         usageFormats::compactNumber(usage.last7Days.totals.totalTokens, locale), "tokens processed"},
        {SettingsHue::indigo, "clock.arrow.circlepath", "All time",
         usageFormats::compactNumber(usage.lifetime.totalTokens, locale), "tokens processed"},
        {SettingsHue::teal, "dollarsign.circle", "Est. cost",
         usageFormats::estimatedCostText(usage.totals.estimatedCostMicrousd), "estimate, not a bill"},
    };
    auto* grid = new QWidget(parent);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(10);
    int index = 0;
    for (const Tile& tile : tiles) {
        auto* metric = new UsageMetric(tile.hue, QString::fromLatin1(tile.symbol), QString::fromUtf8(tile.title),
                                       tile.value, QString::fromUtf8(tile.note), grid);
        m_metrics.append(metric);
        // Fills three columns row by row: index 4, "All time", lands in row 1, column 1. The six
        // tiles make two full rows.
        layout->addWidget(metric, index / 3, index % 3);
        ++index;
    }
    for (int column = 0; column < 3; ++column) {
        // Equal stretch shares the width evenly among the columns.
        layout->setColumnStretch(column, 1);
        layout->setColumnMinimumWidth(column, 0);
    }
    return grid;
}

// Builds a titled card and records each value label under its row label in m_details, which is how
// detailValue() finds it later.
QWidget* TovanSettingsUsageSection::makeDetailCard(const QString& title, const QList<std::pair<QString, QString>>& rows,
                                                   QWidget* parent)
{
    auto* card = new SettingsCard(SettingsPalette::subtleFill(), parent);
    card->addRow(new SettingsCardHeader(title, card));
    for (int i = 0; i < rows.size(); ++i) {
        // Dividers go before every row but the first, so four rows get three and none trails the
        // last row. They are not counted in m_breakdownDividers, which belongs to the breakdown
        // card.
        if (i > 0)
            card->addRow(new SettingsDivider(18, card));
        auto* value = new SettingsText(rows[i].second, SettingsPalette::ink(), 0, FontWeight::regular, card);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_details.append({rows[i].first, value});
        card->addRow(infoRow(rows[i].first, value, card));
    }
    return card;
}

QWidget* TovanSettingsUsageSection::makeBreakdownCard(const AccountUsageEnvelope& usage, QWidget* parent)
{
    auto* card = new SettingsCard(SettingsPalette::subtleFill(), parent);
    card->addRow(new SettingsCardHeader(QStringLiteral("Where the tokens went"), card));
    // The empty case returns early with an explanation, so the divisor is never asked of an empty
    // list and m_breakdownRows stays empty.
    if (usage.breakdown.isEmpty()) {
        m_emptyBreakdown = true;
        auto* empty = new QWidget(card);
        auto* column = new QVBoxLayout(empty);
        column->setContentsMargins(18, 18, 18, 18);
        column->setSpacing(6);
        column->addWidget(new SettingsText(emptyBreakdownTitle(), SettingsPalette::ink(), 13.5, FontWeight::semibold, empty));
        auto* text = new SettingsText(emptyBreakdownText(), secondaryText(), 0, FontWeight::regular, empty);
        text->setWordWrap(true);
        column->addWidget(text);
        card->addRow(empty);
        return card;
    }
    // Received order; each bar against the largest entry.
    const qint64 divisor = usageBreakdown::divisor(usage.breakdown);
    for (int i = 0; i < usage.breakdown.size(); ++i) {
        auto* row = new UsageBreakdownRow(usage.breakdown[i], divisor, card);
        m_breakdownRows.append(row);
        card->addRow(row);
        // No divider follows the last row: three entries give two dividers, and a single entry
        // gives none.
        if (i < usage.breakdown.size() - 1) {
            card->addRow(new SettingsDivider(18, card));
            ++m_breakdownDividers;
        }
    }
    return card;
}

// The icon is aligned to the top so that it sits beside the first line when the text wraps over
// several.
QWidget* TovanSettingsUsageSection::makePrivacyNote(QWidget* parent)
{
    auto* note = new QWidget(parent);
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new SettingsSymbolTile(14, 0, 12, note);
    icon->setLook(QStringLiteral("info.circle"), SettingsPalette::mutedInk(), SettingsColor{0, 0});
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new SettingsText(privacyNoteText(), SettingsPalette::mutedInk(), 12, FontWeight::regular, note);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A wrapping label asks for its height at the width it is given, so every line stays.
    row->addWidget(text, 1);
    m_privacyNote = text;
    return note;
}

} // namespace tovan
