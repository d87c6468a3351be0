/*
 * Drives the usage section through a real model over a fake account and reads back what its
 * widgets show. A test takes a decoded envelope, often alters it and hands it to the rig; the
 * answer passes from the account's gate through the model to the section, whose texts, hues and
 * geometry are then compared. Clicks on the retry and refresh buttons go the other way and end in
 * a new request. Buttons and tiles belong to the face on show, so tests ask the section for them
 * again after a change of state. Expected texts are in US English, which is set as the default
 * locale around each test.
 */
#include "FakeSettingsAccount.h"
#include "SettingsMetaTypes.h"
#include "TestRegistry.h"
#include "UsageFixtures.h"

#include "backend/RailwayClientError.h"
#include "settings/model/TovanSettingsModel.h"
#include "settings/view/SettingsPill.h"
#include "settings/view/TovanSettingsUsageSection.h"
#include "settings/view/UsageMetric.h"
#include "settings/view/UsageTrend.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace usage_section_tests {

// Decodes anew on each call, so a test can change its copy without touching what another one gets.
AccountUsageEnvelope sample() { return AccountUsageEnvelope::decode(JsonValueRef::parse(usageJson())); }
AccountUsageEnvelope empty() { return AccountUsageEnvelope::decode(JsonValueRef::parse(emptyUsageJson())); }

// Fills in the fields the breakdown tests vary and leaves the rest at their defaults. The tokens
// decide the length of the share bar, while the events appear just as text.
AccountUsageEnvelope::Breakdown entry(AccountUsageOperation operation, AccountUsageKind kind, qint64 tokens, qint64 events)
{
    AccountUsageEnvelope::Breakdown b;
    b.operation = operation;
    b.kind = kind;
    b.counters.totalTokens = tokens;
    b.counters.operations = events;
    return b;
}

// The real section over a model whose account answers only when the test releases it.
struct SectionRig {
    // The order of these members matters: the section holds a plain pointer to the model, so it is
    // declared last and destroyed first.
    std::shared_ptr<FakeSettingsAccount> account = std::make_shared<FakeSettingsAccount>();
    std::unique_ptr<TovanSettingsModel> model;
    std::unique_ptr<TovanSettingsUsageSection> section;

    SectionRig()
    {
        account->user = FakeSettingsAccount::makeUser({}, QStringLiteral("ada@example.com"));
        model = std::make_unique<TovanSettingsModel>(*account->user, account);
        section = std::make_unique<TovanSettingsUsageSection>(model.get());
        // Tests read positions and heights, so the section gets a real size and is shown, which
        // makes Qt lay it out. At a width of 600 the tiles stand three to a row, as tilesInOrder
        // expects.
        section->resize(600, 1600);
        section->show();
    }
    // Ends loads that a test left waiting, while the model and the section still exist.
    ~SectionRig() { account->cancelWaiting(); }

    // Starts a load and answers it with `usage`.
    void loaded(const AccountUsageEnvelope& usage)
    {
        // Forced, so a request goes out even when figures are already shown. Nothing settles
        // between the two calls, so the load must reach its gate before detach() returns. Its gate
        // is then the last in the list.
        async::detach(model->loadUsage(true));
        FakeSettingsAccount::release(account->usageGates, account->usageGates.size() - 1, nullptr, usage);
    }
};

// Keeps the order in which metrics() lists the tiles, so comparing the result checks order and
// text together.
QStringList captions(const TovanSettingsUsageSection& section)
{
    QStringList out;
    for (UsageMetric* metric : section.metrics())
        out << metric->caption();
    return out;
}

class TovanSettingsUsageSectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test and each data row. Texts such as "4,321" and "Wed"
    // depend on the language and region.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Runs after a failed test too. The default locale belongs to the whole process, so it is put
    // back for whatever runs next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void idleAndLoadingLookAlike()
    {
        SectionRig rig;
        // No load has been started yet, and the section already shows its loading face.
        QCOMPARE(rig.section->face(), TovanSettingsUsageSection::Face::loading);
        QVERIFY(rig.section->refreshButton() == nullptr);
        async::detach(rig.model->loadUsage(false));
        QCOMPARE(rig.model->usageState(), TovanSettingsModel::UsageState(TovanSettingsModel::Loading{}));
        QCOMPARE(rig.section->face(), TovanSettingsUsageSection::Face::loading);
        QVERIFY(rig.section->height() >= 240);
    }

    void failedFaceTriesAgainAtOnce()
    {
        SectionRig rig;
        async::detach(rig.model->loadUsage(false));
        FakeSettingsAccount::release(rig.account->usageGates, 0,
                                     std::make_exception_ptr(TransportError(TransportError::Kind::notConnectedToInternet)));
        QCOMPARE(rig.section->face(), TovanSettingsUsageSection::Face::failed);
        QVERIFY(!rig.section->failureMessage().isEmpty());
        // The failed face has no tiles, so no figures stand beside the message.
        QVERIFY(rig.section->metrics().isEmpty());
        QPushButton* retry = rig.section->retryButton();
        QVERIFY(retry);
        QCOMPARE(retry->text(), QStringLiteral("Try Again"));
        // The click replaces the face the button belongs to, so the pointer is not used after
        // this.
        QTest::mouseClick(retry, Qt::LeftButton);
        // The failure gives way before anything is answered.
        QCOMPARE(rig.section->face(), TovanSettingsUsageSection::Face::loading);
        // An answered gate stays in the list, so the retry waits at index 1.
        QCOMPARE(rig.account->usageGates.size(), 2);
        FakeSettingsAccount::release(rig.account->usageGates, 1, nullptr, sample());
        QCOMPARE(rig.section->face(), TovanSettingsUsageSection::Face::loaded);
    }

    void refreshReplacesTheDashboardAtOnce_data()
    {
        QTest::addColumn<bool>("fails");
        // Both rows start from a loaded dashboard and differ only in how the refresh ends.
        QTest::newRow("new figures") << false;
        QTest::newRow("a failure") << true;
    }
    void refreshReplacesTheDashboardAtOnce()
    {
        QFETCH(bool, fails);
        SectionRig rig;
        rig.loaded(sample());
        QCOMPARE(rig.section->face(), TovanSettingsUsageSection::Face::loaded);
        SettingsPill* refresh = rig.section->refreshButton();
        QVERIFY(refresh && refresh->isEnabled());
        QCOMPARE(refresh->text(), QStringLiteral("Refresh"));
        QTest::mouseClick(refresh, Qt::LeftButton);
        QCOMPARE(rig.section->face(), TovanSettingsUsageSection::Face::loading);
        // The old tiles go as soon as the refresh starts, so earlier figures are not shown while
        // the new ones are on their way.
        QVERIFY(rig.section->metrics().isEmpty());
        const int last = rig.account->usageGates.size() - 1;
        // Gate 0 was used up by the first load, so the click has made exactly one new request.
        QCOMPARE(last, 1);
        AccountUsageEnvelope next = sample();
        // The sample has 10 operations, so the first tile can show "4,321" only if it was built
        // from the new answer.
        next.totals.operations = 4321;
        if (fails) {
            FakeSettingsAccount::release(rig.account->usageGates, last,
                                         std::make_exception_ptr(TransportError(TransportError::Kind::timedOut)));
            // A failed refresh does not bring the earlier figures back.
            QCOMPARE(rig.section->face(), TovanSettingsUsageSection::Face::failed);
            QVERIFY(rig.section->retryButton());
        } else {
            FakeSettingsAccount::release(rig.account->usageGates, last, nullptr, next);
            QCOMPARE(rig.section->face(), TovanSettingsUsageSection::Face::loaded);
            QCOMPARE(rig.section->metrics().first()->value(), QStringLiteral("4,321"));
        }
    }

    void tilesInOrder()
    {
        SectionRig rig;
        rig.loaded(sample());
        // A failed comparison leaves the test here, so the loop below runs over exactly six tiles
        // and stays inside the lists of expected values.
        QCOMPARE(captions(*rig.section), (QStringList{QStringLiteral("AI ACTIVITY"), QStringLiteral("TOKENS"),
                                                       QStringLiteral("SUCCESS RATE"), QStringLiteral("LAST 7 DAYS"),
                                                       QStringLiteral("ALL TIME"), QStringLiteral("EST. COST")}));
        const QList<UsageMetric*> m = rig.section->metrics();
        // 10 events; 1,400 tokens; 6 of 8 outcomes; 1,100 this week; 7,000 ever; $0.0125.
        const QStringList values{QStringLiteral("10"),  QStringLiteral("1.4K"), QStringLiteral("75%"),
                                 QStringLiteral("1.1K"), QStringLiteral("7K"),   QStringLiteral("$0.01")};
        const QStringList notes{QStringLiteral("events this month"),  QStringLiteral("input, output, embeddings"),
                                QStringLiteral("completed activities"), QStringLiteral("tokens processed"),
                                QStringLiteral("tokens processed"),    QStringLiteral("estimate, not a bill")};
        const QList<SettingsHue> hues{SettingsHue::violet, SettingsHue::blue,   SettingsHue::green,
                                      SettingsHue::amber,  SettingsHue::indigo, SettingsHue::teal};
        for (int i = 0; i < m.size(); ++i) {
            QCOMPARE(m[i]->value(), values[i]);
            QCOMPARE(m[i]->note(), notes[i]);
            QCOMPARE(m[i]->hue(), hues[i]);
        }
        // Two rows of three, every tile as high as the others.
        QCOMPARE(m[0]->y(), m[2]->y());
        QVERIFY(m[3]->y() > m[0]->y());
        for (UsageMetric* tile : m)
            QCOMPARE(tile->height(), m[0]->height());
    }

    void headerAndDetails()
    {
        SectionRig rig;
        rig.loaded(sample());
        // The month and the day of the reset are both given in UTC, so the text does not depend on
        // the time zone of the machine.
        QCOMPARE(rig.section->periodText(), QStringLiteral("December 2026 · Resets January 1 UTC"));
        const QList<std::pair<QString, QString>> rows{
            {QStringLiteral("Input"), QStringLiteral("1,000")},        {QStringLiteral("Output"), QStringLiteral("400")},
            {QStringLiteral("Embeddings"), QStringLiteral("100")},     {QStringLiteral("Cached input"), QStringLiteral("300")},
            {QStringLiteral("Provider calls"), QStringLiteral("12")},  {QStringLiteral("Retries"), QStringLiteral("2")},
            {QStringLiteral("Cache reuse"), QStringLiteral("3")},      {QStringLiteral("Average latency"), QStringLiteral("850 ms")},
            {QStringLiteral("Monthly limit"), QStringLiteral("1,000,000")},
        };
        // Rows are looked up by label, so their order is not checked. Numbers are written out in
        // full here, such as "1,000", where the tiles shorten them, as in "1.4K".
        for (const auto& [label, value] : rows)
            QCOMPARE(rig.section->detailValue(label), value);
    }

    void unusablePeriodAndNoLimit()
    {
        SectionRig rig;
        AccountUsageEnvelope usage = sample();
        // A default QDateTime is invalid, so no month or reset day can be named and the general
        // wording takes their place.
        usage.period.startsAt = QDateTime();
        usage.limit.monthlyTokenAllowance = std::nullopt;
        // With no successes and no failures there is nothing to divide by, so the success rate
        // becomes a dash and not 0%.
        usage.totals.succeeded = 0;
        usage.totals.failed = 0;
        rig.loaded(usage);
        // The gaps are filled within the loaded face and do not turn the answer into a failure.
        QCOMPARE(rig.section->face(), TovanSettingsUsageSection::Face::loaded);
        QCOMPARE(rig.section->periodText(), QStringLiteral("Current UTC calendar month"));
        QCOMPARE(rig.section->detailValue(QStringLiteral("Monthly limit")), QStringLiteral("No limit set"));
        QCOMPARE(rig.section->metrics()[2]->value(), QStringLiteral("—"));
    }

    void breakdownInReceivedOrder()
    {
        SectionRig rig;
        AccountUsageEnvelope usage = sample();
        // The tokens run 100, 300, 0, so sorting the rows by size in either direction would change
        // their order and fail the name checks below.
        usage.breakdown = {entry(AccountUsageOperation::quizGrading, AccountUsageKind::generation, 100, 1),
                           entry(AccountUsageOperation::queryEmbedding, AccountUsageKind::embedding, 300, 0),
                           entry(AccountUsageOperation::learningRecords, AccountUsageKind::generation, 0, 1234)};
        rig.loaded(usage);
        const QList<UsageBreakdownRow*> rows = rig.section->breakdownRows();
        QCOMPARE(rows.size(), 3);
        // Dividers stand between rows, so three rows have two.
        QCOMPARE(rig.section->breakdownDividerCount(), 2);
        QVERIFY(!rig.section->showsEmptyBreakdown());
        QCOMPARE(rows[0]->name(), QStringLiteral("Quiz grading"));
        QCOMPARE(rows[1]->name(), QStringLiteral("Semantic search"));
        QCOMPARE(rows[2]->name(), QStringLiteral("Notes and principles"));
        QCOMPARE(rows[0]->kindText(), QStringLiteral("Generation"));
        QCOMPARE(rows[1]->kindText(), QStringLiteral("Embedding"));
        // The singular is used for exactly one event; zero takes the plural.
        QCOMPARE(rows[0]->eventsText(), QStringLiteral("1 event"));
        QCOMPARE(rows[1]->eventsText(), QStringLiteral("0 events"));
        // Event counts have no thousands separator, unlike the figures in the tiles.
        QCOMPARE(rows[2]->eventsText(), QStringLiteral("1234 events"));
        QCOMPARE(rows[1]->tokensText(), QStringLiteral("300"));
        // Against the largest, which comes second: a third, all, nothing.
        QVERIFY(qAbs(rows[0]->shareBar()->share() - 1.0 / 3) < 1e-9);
        // The expected opacities fit 0.35 + 0.65 × share: 0.35 + 0.2167 = 0.5667 for a third, and
        // 1.0 for a full share.
        QVERIFY(qAbs(rows[0]->shareBar()->fillOpacity() - 0.5667) < 0.0001);
        QCOMPARE(rows[1]->shareBar()->share(), 1.0);
        QCOMPARE(rows[1]->shareBar()->fillOpacity(), 1.0);
        // A full share fills 55 pixels, so this is also the longest the bar gets.
        QCOMPARE(rows[1]->shareBar()->fillWidth(), 55.0);
        QCOMPARE(rows[2]->shareBar()->share(), 0.0);
    }

    void operationHues_data()
    {
        QTest::addColumn<AccountUsageOperation>("operation");
        QTest::addColumn<SettingsHue>("hue");
        using O = AccountUsageOperation;
        // Related operations share a hue: the four kinds of answer are violet, the two quiz steps
        // amber and the three source steps blue.
        const QList<std::pair<O, SettingsHue>> table{
            {O::answer, SettingsHue::violet},          {O::answerRegeneration, SettingsHue::violet},
            {O::simplerAnswer, SettingsHue::violet},   {O::answerFollowups, SettingsHue::violet},
            {O::learningRecords, SettingsHue::green},  {O::quizGeneration, SettingsHue::amber},
            {O::quizGrading, SettingsHue::amber},      {O::sourcePrinciples, SettingsHue::blue},
            {O::sourceExtraction, SettingsHue::blue},  {O::sourceEmbedding, SettingsHue::blue},
            {O::queryEmbedding, SettingsHue::teal},
        };
        for (const auto& [operation, hue] : table)
            QTest::newRow(qPrintable(accountUsageOperation::rawValue(operation))) << operation << hue;
    }
    void operationHues()
    {
        QFETCH(AccountUsageOperation, operation);
        QFETCH(SettingsHue, hue);
        QCOMPARE(usageOperationHue(operation), hue);
    }

    void oneTokenFillsTheBar()
    {
        SectionRig rig;
        AccountUsageEnvelope usage = sample();
        // Shares are measured against the largest row and not a fixed scale, so a lone row with
        // one token comes to 1 / 1 and fills its bar.
        usage.breakdown = {entry(AccountUsageOperation::answer, AccountUsageKind::generation, 1, 1)};
        rig.loaded(usage);
        QCOMPARE(rig.section->breakdownRows().size(), 1);
        // A single row has no neighbour to be divided from.
        QCOMPARE(rig.section->breakdownDividerCount(), 0);
        QCOMPARE(rig.section->breakdownRows()[0]->shareBar()->share(), 1.0);
        QCOMPARE(rig.section->breakdownRows()[0]->shareBar()->fillOpacity(), 1.0);
    }

    void emptyBreakdown()
    {
        SectionRig rig;
        rig.loaded(empty());
        // The placeholder takes the place of the rows, so neither rows nor dividers are left
        // beside it.
        QVERIFY(rig.section->showsEmptyBreakdown());
        QVERIFY(rig.section->breakdownRows().isEmpty());
        QCOMPARE(rig.section->breakdownDividerCount(), 0);
        // With no days the chart is an empty strip of its full height.
        QVERIFY(rig.section->trend());
        QVERIFY(rig.section->trend()->columns().isEmpty());
        QCOMPARE(rig.section->trend()->height(), 112);
        // No outcomes have been counted, so there is no rate to show.
        QCOMPARE(rig.section->metrics()[2]->value(), QStringLiteral("—"));
        // A cost of zero is written with four decimals, while the sample's $0.0125 appears with
        // two, as "$0.01".
        QCOMPARE(rig.section->metrics()[5]->value(), QStringLiteral("$0.0000"));
    }

    void trendAsReceived()
    {
        SectionRig rig;
        AccountUsageEnvelope usage = sample();
        // The days are neither in date order nor all real dates, and two of them tie for the most
        // tokens. The second value is the number of activities and the last the tokens, as the
        // spoken description below shows.
        usage.last7Days.daily = {{QStringLiteral("2026-12-16"), 3, 4, 500},
                                 {QStringLiteral("day-4"), 1, 1, 1200},
                                 {QStringLiteral("2026-12-15"), 4, 5, 1200}};
        rig.loaded(usage);
        const QList<UsageTrendColumn*> columns = rig.section->trend()->columns();
        QCOMPARE(columns.size(), 3);
        QCOMPARE(columns[0]->weekdayText(), QStringLiteral("Wed"));
        // Text that cannot be read as a date is shown as it came, and its day still gets a column.
        QCOMPARE(columns[1]->weekdayText(), QStringLiteral("day-4"));
        QCOMPARE(columns[2]->weekdayText(), QStringLiteral("Tue"));
        QCOMPARE(columns[1]->tokensText(), QStringLiteral("1.2K"));
        // Both days with 1,200 tokens have full opacity, so a tie for the busiest day marks each
        // of them. The day with 500 is dimmed.
        QCOMPARE(columns[0]->barOpacity(), 0.3);
        QCOMPARE(columns[1]->barOpacity(), 1.0);
        QCOMPARE(columns[2]->barOpacity(), 1.0);
        // The height follows the share of the busiest day: 30 is 72 × 500 / 1200.
        QCOMPARE(columns[0]->barHeight(), 30.0);
        QCOMPARE(columns[1]->accessibleName(), QStringLiteral("Day day-4"));
        // The description for screen readers gives the full count, where the column itself
        // shortens it to a form such as "1.2K".
        QCOMPARE(columns[2]->accessibleDescription(), QStringLiteral("1200 tokens across 4 activities"));
        // Columns run from left to right as received, even though the first has the latest date.
        QVERIFY(columns[0]->x() < columns[1]->x());
    }

    void privacyNoteKeepsEveryLine_data()
    {
        QTest::addColumn<int>("width");
        // The two widths make the note wrap at different places, so the height it needs differs
        // between the rows.
        QTest::newRow("wide") << 640;
        QTest::newRow("narrow") << 320;
    }
    void privacyNoteKeepsEveryLine()
    {
        QFETCH(int, width);
        SectionRig rig;
        rig.loaded(sample());
        // Exactly the height the section asks for at that width, as the settings column gives it.
        QVERIFY(rig.section->hasHeightForWidth());
        rig.section->resize(width, rig.section->heightForWidth(width));
        // Lets the layout work that the resize set off finish before any geometry is read.
        QCoreApplication::processEvents();
        QWidget* note = rig.section->privacyNote();
        QVERIFY(note);
        QCOMPARE(static_cast<QLabel*>(note)->text(), TovanSettingsUsageSection::privacyNoteText());
        // Measured at the label's own width and not the section's, because margins can make the
        // label narrower and so give it more lines.
        const int needed = note->heightForWidth(note->width());
        QVERIFY(needed > 0);
        QVERIFY2(note->height() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(note->height()).arg(needed)));
        // Taller than one line of its font, so a note squeezed to a single line fails at either
        // width.
        QVERIFY(note->height() > QFontMetrics(note->font()).height());
        // The note has to wrap to fit and must not stick out beyond the section.
        QVERIFY(note->width() <= width);
    }
};

// Registered inside the namespace, where the class name is visible. The moc include comes after
// the closing brace because the generated code names the class with its namespace.
TOVAN_TEST(TovanSettingsUsageSectionTest)

} // namespace usage_section_tests

#include "tst_TovanSettingsUsageSection.moc"
