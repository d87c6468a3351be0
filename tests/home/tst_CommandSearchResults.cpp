/*
 * Checks how home search results are built, matched, merged, ordered and worded. One fixed
 * dashboard feeds most of the local side: localResults turns its workspaces and search questions
 * into results, filterResults narrows them by text and kind, and uniqueByDestination merges a
 * local list with a remote one. displayedResults is tested as the whole path, with a cap of 18
 * applied before grouping. Expected ids depend on the dashboard's exact texts and UUIDs, so an
 * edit there shifts results in several tables. The mapping of a GlobalSearchItem, key movement and
 * the empty-list message are checked on their own.
 */
#include "TestRegistry.h"

#include "foundation/UuidText.h"
#include "home/model/HomeSearchResult.h"

#include <QTest>

using namespace tovan;

namespace commandsearchresultstest {
using Kind = HomeSearchResult::Kind;
using D = HomeDestination;

// Written in lower case here, while the expected local ids spell the same UUIDs in upper case, so
// the tests also pin the letter case of the id text.
const QUuid w1("{aaaaaaaa-0000-4000-8000-000000000001}");
const QUuid w2("{aaaaaaaa-0000-4000-8000-000000000002}");
const QUuid c1("{bbbbbbbb-0000-4000-8000-000000000001}");
const QUuid a1("{cccccccc-0000-4000-8000-000000000001}");
const QUuid a2("{cccccccc-0000-4000-8000-000000000002}");

// Fills every hit with the same workspace, source and page, so that rows differ just in type,
// canvas and artifact. The source id a2 and page 4 appear in no expected destination.
GlobalSearchItem item(GlobalSearchItemType type, std::optional<QUuid> canvas = std::nullopt,
                      std::optional<QUuid> artifact = std::nullopt, QString id = QStringLiteral("hit"))
{
    GlobalSearchItem i;
    i.id = std::move(id);
    i.type = type;
    i.title = QStringLiteral("Title");
    i.meta = QStringLiteral("Meta");
    i.badge = QStringLiteral("Badge");
    i.workspaceId = w1;
    i.workspaceName = QStringLiteral("Biology");
    i.canvasId = canvas;
    i.artifactId = artifact;
    i.sourceId = a2;
    i.pageNumber = 4;
    return i;
}

// The braces follow the field order id, title, metadata, kind, destination. The parameters put
// kind and destination earlier so that title and metadata can have defaults.
HomeSearchResult result(QString id, Kind kind, D destination, QString title = QStringLiteral("Title"),
                        QString metadata = QString())
{
    return {std::move(id), std::move(title), std::move(metadata), kind, std::move(destination)};
}

// Reduces results to their ids, so one comparison covers which results came back and in what
// order.
QStringList ids(const QList<HomeSearchResult>& results)
{
    QStringList out;
    for (const auto& r : results)
        out << r.id;
    return out;
}

HomeWorkspace workspace(QUuid id, QString name, qint64 questions, qint64 notebooks)
{
    HomeWorkspace w;
    w.id = id;
    w.name = std::move(name);
    w.questionCount = questions;
    w.notebookCount = notebooks;
    return w;
}

// Workspace and notebook are fixed to w1 and c1, so a result made from this question should lead
// to Question{w1, c1, id}.
HomeQuestion question(QUuid id, QString text, QString status)
{
    HomeQuestion q;
    q.id = id;
    q.workspaceID = w1;
    q.notebookID = c1;
    q.text = std::move(text);
    q.status = std::move(status);
    return q;
}

// Shared by the local, filter and displayed tests. The id a1 occurs twice on purpose: five entries
// must yield four results. The counts matter too, since they become searchable text such as "12
// questions · 3 notebooks".
HomeDashboard dashboard()
{
    HomeDashboard d;
    d.workspaces = {workspace(w1, QStringLiteral("Biology"), 1, 1), workspace(w2, QStringLiteral("Café history"), 12, 3)};
    d.searchQuestions = {question(a1, QStringLiteral("What is a cell?"), QStringLiteral("answered")),
                         question(a2, QStringLiteral("Why is the sky blue?"), QStringLiteral("open")),
                         question(a1, QStringLiteral("A later copy"), QStringLiteral("open"))};
    return d;
}

// A destination as a table cell.
struct Where {
    // Gives Where a default value, which Qt's meta-type system expects of a type held in a test
    // column. Each row of hitMapping_data supplies its own destination.
    D destination = D::workspaces();
};

} // namespace commandsearchresultstest

// These declarations specialize a Qt template, so they must stand at global scope with fully
// qualified names, and before the columns that use the types.
Q_DECLARE_METATYPE(commandsearchresultstest::Where)
Q_DECLARE_METATYPE(tovan::GlobalSearchItem)
Q_DECLARE_METATYPE(tovan::HomeSearchResult::Kind)

namespace QTest {
// Lets QCOMPARE print a kind by its raw value when a comparison fails. A full specialization is
// not inline by itself, hence the keyword, and it has to appear before the first comparison of two
// kinds.
template <> inline char* toString(const tovan::HomeSearchResult::Kind& kind)
{
    // QtTest frees the returned text with delete[], so it must be a fresh qstrdup copy. The
    // temporary byte array lives until the end of this statement, long enough to be copied.
    return qstrdup(tovan::homeSearchKind::rawValue(kind).toUtf8().constData());
}
} // namespace QTest

// QtTest runs each private slot as a test and calls a slot named with the suffix _data first to
// fill the table for its namesake. The class has no data members, so no test depends on another
// having run.
class CommandSearchResultsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rule behind the rows: a hit opens the most exact place its ids allow and otherwise falls
    // back to its workspace. Questions and cards need both canvas and artifact, notebooks and
    // principles need the canvas, and notes stay in the notes section with whatever ids they have.
    void hitMapping_data()
    {
        using namespace commandsearchresultstest;
        using T = GlobalSearchItemType;
        QTest::addColumn<GlobalSearchItem>("hit");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Where>("destination");
        // The fallback destination: the workspace by id and name, with no section given.
        const D home = D::workspace(w1, QStringLiteral("Biology"));
        // A workspace hit goes to the workspace itself even when it carries a canvas and an
        // artifact.
        QTest::newRow("workspace") << item(T::workspace, c1, a1) << Kind::workspace << Where{home};
        QTest::newRow("notebook with canvas") << item(T::notebook, c1) << Kind::notebook << Where{D(D::NotebookCanvas{w1, c1})};
        QTest::newRow("notebook without canvas") << item(T::notebook) << Kind::notebook << Where{home};
        QTest::newRow("question with both ids") << item(T::question, c1, a1) << Kind::question
                                                << Where{D(D::Question{w1, c1, a1})};
        // One missing id is enough to lose the exact question. This row lacks the artifact and the
        // next lacks the canvas, and both land on the workspace.
        QTest::newRow("question without artifact") << item(T::question, c1) << Kind::question << Where{home};
        QTest::newRow("question without canvas") << item(T::question, std::nullopt, a1) << Kind::question << Where{home};
        QTest::newRow("card with both ids") << item(T::card, c1, a1) << Kind::card << Where{D(D::Question{w1, c1, a1})};
        QTest::newRow("card without artifact") << item(T::card, c1) << Kind::card << Where{home};
        QTest::newRow("note with both") << item(T::note, c1, a1) << Kind::note
                                        << Where{D::workspace(w1, QStringLiteral("Biology"), WorkspaceSection::notes, c1, a1)};
        QTest::newRow("note bare") << item(T::note) << Kind::note
                                   << Where{D::workspace(w1, QStringLiteral("Biology"), WorkspaceSection::notes)};
        // The artifact a1 is set here but dropped: a principle leads to its canvas and no further.
        QTest::newRow("principle with canvas") << item(T::principle, c1, a1) << Kind::principle
                                               << Where{D(D::NotebookCanvas{w1, c1})};
        QTest::newRow("principle without canvas") << item(T::principle) << Kind::principle << Where{home};
        QTest::newRow("source") << item(T::source, c1, a1) << Kind::source
                                << Where{D::workspace(w1, QStringLiteral("Biology"), WorkspaceSection::sources)};
        // An annotation opens the sources section exactly as a source does. That shared
        // destination is why merge_data expects the two to collapse into one result.
        QTest::newRow("annotation") << item(T::annotation, c1, a1) << Kind::annotation
                                    << Where{D::workspace(w1, QStringLiteral("Biology"), WorkspaceSection::sources)};
        QTest::newRow("quiz") << item(T::quiz, c1, a1) << Kind::quiz
                              << Where{D::workspace(w1, QStringLiteral("Biology"), WorkspaceSection::quizzes)};
    }
    void hitMapping()
    {
        QFETCH(GlobalSearchItem, hit);
        QFETCH(HomeSearchResult::Kind, kind);
        QFETCH(commandsearchresultstest::Where, destination);
        const HomeSearchResult r = HomeSearchResult::fromItem(hit);
        QCOMPARE(r.id, hit.id);
        QCOMPARE(r.title, hit.title);
        QCOMPARE(r.metadata, hit.meta);
        QCOMPARE(r.kind, kind);
        QVERIFY(r.destination == destination.destination);
    }

    void localResultsFromTheDashboard()
    {
        using namespace commandsearchresultstest;
        const QList<HomeSearchResult> local = commandSearch::localResults(dashboard());
        // Workspaces come first, then questions, each in dashboard order, with the prefixes w- and
        // q- on the ids. The extra parentheses keep the commas inside the braces from splitting
        // the macro's arguments.
        QCOMPARE(ids(local), (QStringList{QStringLiteral("w-AAAAAAAA-0000-4000-8000-000000000001"),
                                          QStringLiteral("w-AAAAAAAA-0000-4000-8000-000000000002"),
                                          QStringLiteral("q-CCCCCCCC-0000-4000-8000-000000000001"),
                                          QStringLiteral("q-CCCCCCCC-0000-4000-8000-000000000002")}));
        // Each count chooses its own singular or plural: 1 and 1 here, 12 and 3 in the next line.
        QCOMPARE(local[0].metadata, QStringLiteral("1 question · 1 notebook"));
        QCOMPARE(local[1].metadata, QStringLiteral("12 questions · 3 notebooks"));
        QVERIFY(local[0].destination == D::workspace(w1, QStringLiteral("Biology")));
        // The first of a repeated question id wins.
        QCOMPARE(local[2].title, QStringLiteral("What is a cell?"));
        QCOMPARE(local[2].metadata, QStringLiteral("answered"));
        // The destination is assembled from the question's workspace, notebook and own id, in that
        // order.
        QVERIFY(local[2].destination == D(D::Question{w1, c1, a1}));
        QCOMPARE(commandSearch::localResults(HomeDashboard{}).size(), 0);
    }

    void filter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<HomeSearchFilter>("filter");
        QTest::addColumn<QStringList>("expected");
        const QString b = QStringLiteral("w-AAAAAAAA-0000-4000-8000-000000000001");
        const QString c = QStringLiteral("w-AAAAAAAA-0000-4000-8000-000000000002");
        const QString q1 = QStringLiteral("q-CCCCCCCC-0000-4000-8000-000000000001");
        const QString q2 = QStringLiteral("q-CCCCCCCC-0000-4000-8000-000000000002");
        // Plain literals may go into the QString column because QtTest converts them. An empty
        // query lets every result through in its original order.
        QTest::newRow("all, empty query") << "" << HomeSearchFilter::all << QStringList{b, c, q1, q2};
        QTest::newRow("title, other case") << "BIOLOGY" << HomeSearchFilter::all << QStringList{b};
        // The title "What is a cell?" does not contain the query, so the match must come from the
        // status held as metadata. The dropped copy of a1 has status "open" and cannot interfere.
        QTest::newRow("metadata only") << "answered" << HomeSearchFilter::all << QStringList{q1};
        QTest::newRow("metadata of a workspace") << "3 notebooks" << HomeSearchFilter::all << QStringList{c};
        // Matching ignores letter case but not accents, so "cafe" does not find "Café history".
        QTest::newRow("accent kept apart") << "cafe" << HomeSearchFilter::all << QStringList{};
        QTest::newRow("accent matches accent") << QString::fromUtf8("CAFÉ") << HomeSearchFilter::all << QStringList{c};
        // The query spells é as e plus a combining mark, while the title uses the single
        // character. They match just when both are brought to one Unicode form before comparing.
        QTest::newRow("decomposed accent") << QString::fromUtf8("cafe\u0301") << HomeSearchFilter::all << QStringList{c};
        QTest::newRow("questions only") << "" << HomeSearchFilter::question << QStringList{q1, q2};
        QTest::newRow("kind and text") << "is" << HomeSearchFilter::question << QStringList{q1, q2};
        // The text "is" occurs in "history" as well as in both questions, so this row and the one
        // above show that kind and text must both agree.
        QTest::newRow("workspaces and text") << "is" << HomeSearchFilter::workspace << QStringList{c};
        // The dashboard yields workspace and question results, so a filter for another kind leaves
        // nothing even without any text to match.
        QTest::newRow("highlights admit nothing here") << "" << HomeSearchFilter::annotation << QStringList{};
        QTest::newRow("no match") << "zebra" << HomeSearchFilter::all << QStringList{};
    }
    void filter()
    {
        using namespace commandsearchresultstest;
        QFETCH(QString, query);
        QFETCH(HomeSearchFilter, filter);
        QFETCH(QStringList, expected);
        // Goes through localResults rather than hand-made results, so the searched metadata is the
        // text the code really composes.
        QCOMPARE(ids(commandSearch::filterResults(commandSearch::localResults(dashboard()), query, filter)), expected);
    }

    void filtersAndKinds()
    {
        QStringList labels;
        for (HomeSearchFilter f : homeSearchFilter::allCases()) {
            labels << homeSearchFilter::rawValue(f);
            // Raw values must convert back to the same case. The conversion gives an optional, and
            // an empty one compares unequal to f, so a failed lookup fails here too.
            QVERIFY(homeSearchFilter::fromRawValue(homeSearchFilter::rawValue(f)) == f);
        }
        QCOMPARE(labels, (QStringList{"All", "Workspaces", "Notebooks", "Questions", "Cards", "Notes", "Principles",
                                      "Sources", "Highlights", "Quizzes"}));
        // Lookup is exact about letter case: "All" is a raw value and "all" is not.
        QVERIFY(!homeSearchFilter::fromRawValue(QStringLiteral("all")));
        // The filter for everything has no single kind to admit, so callers must treat an empty
        // answer as no restriction on kind, not as no match.
        QVERIFY(!homeSearchFilter::admittedKind(HomeSearchFilter::all));
        QVERIFY(homeSearchFilter::admittedKind(HomeSearchFilter::annotation) == HomeSearchResult::Kind::annotation);
        QVERIFY(homeSearchFilter::admittedKind(HomeSearchFilter::quiz) == HomeSearchResult::Kind::quiz);
        for (HomeSearchResult::Kind k : homeSearchKind::allCases())
            QVERIFY(homeSearchKind::fromRawValue(homeSearchKind::rawValue(k)) == k);
        QVERIFY(!homeSearchKind::fromRawValue(QStringLiteral("Question")));
        QCOMPARE(homeSearchKind::groupTitle(HomeSearchResult::Kind::question), QStringLiteral("Questions you've asked"));
        QCOMPARE(homeSearchKind::label(HomeSearchResult::Kind::card), QStringLiteral("Flashcard"));
    }

    // Remote results are taken first, then local ones, and a result is kept when no earlier one
    // has an equal destination. Neither kind nor id takes part in that comparison.
    void merge_data()
    {
        using namespace commandsearchresultstest;
        QTest::addColumn<QList<HomeSearchResult>>("local");
        QTest::addColumn<QList<HomeSearchResult>>("remote");
        QTest::addColumn<QStringList>("expected");
        const D q = D::Question{w1, c1, a1};
        const D sources = D::workspace(w1, QStringLiteral("Biology"), WorkspaceSection::sources);
        QTest::newRow("remote wins over local") << QList{result("q-local", Kind::question, q)}
                                                << QList{result("remote", Kind::question, q)} << QStringList{"remote"};
        QTest::newRow("remote first, then local")
            << QList{result("l", Kind::workspace, D::workspace(w2, "History"))}
            << QList{result("r", Kind::question, q)} << QStringList{"r", "l"};
        // The empty list names its element type because there is nothing to deduce it from, unlike
        // the lists with elements.
        QTest::newRow("two sources of one workspace") << QList<HomeSearchResult>{}
            << QList{result("s1", Kind::source, sources), result("h1", Kind::annotation, sources)} << QStringList{"s1"};
        QTest::newRow("notebook and principle of one canvas") << QList<HomeSearchResult>{}
            << QList{result("n", Kind::notebook, D::NotebookCanvas{w1, c1}),
                     result("p", Kind::principle, D::NotebookCanvas{w1, c1})} << QStringList{"n"};
        // The two destinations differ just in the last id, a1 against a2, and that is enough to
        // keep both.
        QTest::newRow("notes with different blocks")
            << QList<HomeSearchResult>{}
            << QList{result("n1", Kind::note, D::workspace(w1, "Biology", WorkspaceSection::notes, c1, a1)),
                     result("n2", Kind::note, D::workspace(w1, "Biology", WorkspaceSection::notes, c1, a2))}
            << QStringList{"n1", "n2"};
        // The workspace name counts as part of the destination, so the same id under "Biology" and
        // "Biology 2" gives two results.
        QTest::newRow("same workspace, another name")
            << QList{result("l", Kind::workspace, D::workspace(w1, "Biology"))}
            << QList{result("r", Kind::workspace, D::workspace(w1, "Biology 2"))} << QStringList{"r", "l"};
        QTest::newRow("repeats inside local") << QList{result("a", Kind::question, q), result("b", Kind::question, q)}
                                              << QList<HomeSearchResult>{} << QStringList{"a"};
    }
    void merge()
    {
        QFETCH(QList<HomeSearchResult>, local);
        QFETCH(QList<HomeSearchResult>, remote);
        QFETCH(QStringList, expected);
        // The arguments are local then remote, the reverse of the order in which the results come
        // out.
        QCOMPARE(commandsearchresultstest::ids(commandSearch::uniqueByDestination(local, remote)), expected);
    }

    void grouping()
    {
        using namespace commandsearchresultstest;
        // The notes surround the workspace so that group order and order within a group can be
        // told apart.
        const QList<HomeSearchResult> in{
            result("n1", Kind::note, D::workspace(w1, "B", WorkspaceSection::notes, c1, a1)),
            result("w", Kind::workspace, D::workspace(w1, "B")),
            result("n2", Kind::note, D::workspace(w1, "B", WorkspaceSection::notes, c1, a2)),
        };
        // Groups follow an order of kinds rather than first appearance: workspace leads although
        // n1 came first. Inside a group the input order stays, n1 before n2.
        const auto groups = commandSearch::groupedByKind(in);
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0].first, Kind::workspace);
        QCOMPARE(ids(groups[0].second), QStringList{"w"});
        QCOMPARE(groups[1].first, Kind::note);
        QCOMPARE(ids(groups[1].second), (QStringList{"n1", "n2"}));
        QVERIFY(commandSearch::groupedByKind({}).isEmpty());
    }

    // Twenty-five results: the first 18 in merge order survive (remote first), then they group.
    void capBeforeGrouping()
    {
        using namespace commandsearchresultstest;
        QList<HomeSearchResult> remote;
        // Even numbers become notes and odd ones quizzes. The random canvas id makes each
        // destination unique, so merging removes none of the twenty.
        for (int i = 0; i < 20; ++i)
            remote << result(QStringLiteral("r%1").arg(i), i % 2 ? Kind::quiz : Kind::note,
                             D::workspace(w1, "B", WorkspaceSection::notes, QUuid::createUuid()));
        QList<HomeSearchResult> local;
        // All five match "bio" by title and so pass the text filter. Their absence from the result
        // can therefore come just from the cap.
        for (int i = 0; i < 5; ++i)
            local << result(QStringLiteral("l%1").arg(i), Kind::workspace, D::workspace(QUuid::createUuid(), "Bio"),
                            QStringLiteral("Bio"));
        const auto shown = commandSearch::displayedResults(local, remote, QStringLiteral("bio"), HomeSearchFilter::all);
        QCOMPARE(shown.size(), 18);
        QStringList expected;
        // The cap keeps r0 to r17: nine notes, r0 to r16, then nine quizzes, r1 to r17. Grouping
        // before the cap would have put the workspaces l0 to l4 at the top.
        for (int i = 0; i < 18; i += 2)
            expected << QStringLiteral("r%1").arg(i);
        for (int i = 1; i < 18; i += 2)
            expected << QStringLiteral("r%1").arg(i);
        QCOMPARE(ids(shown), expected);
    }

    void displayed_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<HomeSearchFilter>("filter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one character") << "b" << HomeSearchFilter::all << QStringList{};
        QTest::newRow("one character in spaces") << "  b \n" << HomeSearchFilter::all << QStringList{};
        // Length is counted in characters as a reader sees them. This emoji is two code points and
        // four UTF-16 units, yet counts as one and is too short to search.
        QTest::newRow("one emoji of two code points") << QString::fromUtf8("👍🏽") << HomeSearchFilter::all << QStringList{};
        // The merge puts remote results first, but grouping then places the workspace ahead of the
        // remote question.
        QTest::newRow("trimmed before matching") << "  Biology  " << HomeSearchFilter::all
                                                 << QStringList{"w-AAAAAAAA-0000-4000-8000-000000000001", "remote-q"};
        // Remote hits are filtered by kind only, never by text.
        QTest::newRow("remote kept whatever the text") << "zebra" << HomeSearchFilter::all << QStringList{"remote-q"};
        QTest::newRow("remote dropped by kind") << "zebra" << HomeSearchFilter::workspace << QStringList{};
    }
    void displayed()
    {
        using namespace commandsearchresultstest;
        QFETCH(QString, query);
        QFETCH(HomeSearchFilter, filter);
        QFETCH(QStringList, expected);
        // Its destination uses w2, while the dashboard's questions belong to w1, so the remote
        // question is not merged with a local one.
        const QList<HomeSearchResult> remote{result("remote-q", Kind::question, D::Question{w2, c1, a2})};
        QCOMPARE(ids(commandSearch::displayedResults(commandSearch::localResults(dashboard()), remote, query, filter)),
                 expected);
    }

    // Down stops at count - 1, up stops at 0, and left or right keeps the index but pulls it back
    // into the list. With no rows the answer is 0.
    void nextActiveIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<CommandSearchMove>("move");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        QTest::newRow("down") << 0 << CommandSearchMove::down << 3 << 1;
        QTest::newRow("down at the last row") << 2 << CommandSearchMove::down << 3 << 2;
        QTest::newRow("up") << 2 << CommandSearchMove::up << 3 << 1;
        QTest::newRow("up at the top") << 0 << CommandSearchMove::up << 3 << 0;
        QTest::newRow("no rows") << 4 << CommandSearchMove::down << 0 << 0;
        QTest::newRow("no rows, up") << 4 << CommandSearchMove::up << 0 << 0;
        QTest::newRow("left beyond the list") << 5 << CommandSearchMove::left << 3 << 2;
        QTest::newRow("right inside") << 1 << CommandSearchMove::right << 3 << 1;
        QTest::newRow("down from beyond") << 7 << CommandSearchMove::down << 3 << 2;
        // Up takes one off without clamping to the list: 7 becomes 6 although the last row is 2.
        // Down from the same index gives 2.
        QTest::newRow("up from beyond lowers by one") << 7 << CommandSearchMove::up << 3 << 6;
    }
    void nextActiveIndex()
    {
        QFETCH(int, index);
        QFETCH(CommandSearchMove, move);
        QFETCH(int, count);
        QFETCH(int, expected);
        QCOMPARE(commandSearch::nextActiveIndex(index, move, count), expected);
    }

    // Query length is decided before the phase: under two characters after trimming gives the
    // hint, even in the error phase. From two characters on, loading and error have their own
    // texts, and idle shares the one for ready.
    void emptyMessage_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<CommandSearchPhase>("phase");
        QTest::addColumn<QString>("expected");
        const QString hint =
            QStringLiteral("Search every workspace, notebook, question, note, principle, highlight, quiz, and source.");
        QTest::newRow("empty") << "" << CommandSearchPhase::idle << hint;
        QTest::newRow("short whatever the phase") << " a " << CommandSearchPhase::error << hint;
        QTest::newRow("loading") << "ab" << CommandSearchPhase::loading << QString::fromUtf8("Searching Tovan…");
        QTest::newRow("error") << "ab" << CommandSearchPhase::error << QStringLiteral("Search hit a problem. Try again.");
        QTest::newRow("ready") << "ab" << CommandSearchPhase::ready << QStringLiteral("No results found.");
        QTest::newRow("idle with a long query") << "ab" << CommandSearchPhase::idle << QStringLiteral("No results found.");
    }
    void emptyMessage()
    {
        QFETCH(QString, query);
        QFETCH(CommandSearchPhase, phase);
        QFETCH(QString, expected);
        QCOMPARE(commandSearch::emptyMessage(query, phase), expected);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated .moc must be included here, after
// the class definition.
TOVAN_TEST(CommandSearchResultsTest)
#include "tst_CommandSearchResults.moc"
