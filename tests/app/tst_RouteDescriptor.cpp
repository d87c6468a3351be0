/*
 * Fixes the rules by which a route descriptor passes between a tovan link, a navigation location,
 * a destination and stored JSON. Each conversion has a _data function whose rows pair an input
 * with its expected result, and a short test function that runs once per row. Shared ids and
 * helpers keep a row down to what sets it apart. Where a conversion can refuse its input, the
 * table writes that as an empty optional. Links and JSON differ in strictness: a link drops a bad
 * optional value, while JSON with one is refused.
 */
#include "TestRegistry.h"

#include "app/routing/TovanRouteDescriptor.h"
#include "foundation/UuidText.h"

#include <QTest>

using namespace tovan;

namespace routedescriptortest {
using R = TovanRouteDescriptor;
using K = TovanRouteDescriptor::Kind;
using D = HomeDestination;

const QString W = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString N = QStringLiteral("22222222-2222-4222-8222-222222222222");
const QString X = QStringLiteral("33333333-3333-4333-8333-333333333333");
const QString T = QStringLiteral("44444444-4444-4444-8444-444444444444");
// Parsed from the strings above, which must come first, since objects at namespace scope in one
// source file are initialised from top to bottom.
const QUuid w = *uuid::parse(W), n = *uuid::parse(N), x = *uuid::parse(X), t = *uuid::parse(T);

// An argument given as {} leaves that field absent: route(K::source, w, {}, x) has no notebook.
// Nothing checks that the fields suit the kind, which lets the destination rows build incomplete
// routes. schemaVersion keeps its default, seen as 1 in the encoded JSON.
R route(K kind, std::optional<QUuid> ws = std::nullopt, std::optional<QUuid> nb = std::nullopt,
        std::optional<QUuid> artifact = std::nullopt, std::optional<QUuid> attempt = std::nullopt,
        std::optional<WorkspaceSection> section = std::nullopt, std::optional<TovanExportDestination> exp = std::nullopt)
{
    R r;
    r.kind = kind;
    r.workspaceID = ws;
    r.notebookID = nb;
    r.artifactID = artifact;
    r.attemptID = attempt;
    r.section = section;
    r.exportDestination = exp;
    return r;
}

// Works on a copy because replace() edits in place. Plain replacement leaves percent-encoded text
// alone, where arg() would take the %7 in %7B for a place marker.
QString link(const QString& text)
{
    QString out = text;
    return out.replace(QStringLiteral("{W}"), W).replace(QStringLiteral("{N}"), N).replace(QStringLiteral("{X}"), X).replace(
        QStringLiteral("{T}"), T);
}

Workspace row(const QUuid& id, const QString& name)
{
    Workspace ws;
    ws.id = id;
    ws.name = name;
    return ws;
}
} // namespace routedescriptortest

namespace QTest {
// Gives QCOMPARE a readable text when two routes differ, such as ws=1111 nb=- art=3333 for a route
// with w and x. Four characters are enough to tell the test ids apart. Qt Test releases the result
// with delete[], so it has to come from qstrdup(). The specialisation must stand before the first
// comparison that uses it.
template <> char* toString(const tovan::TovanRouteDescriptor& r)
{
    using namespace tovan;
    auto id = [](const std::optional<QUuid>& u) { return u ? uuid::lower(*u).left(4) : QStringLiteral("-"); };
    const QString text = QStringLiteral("%1 v%2 ws=%3 nb=%4 art=%5 att=%6 sec=%7 exp=%8")
                             .arg(routeKind::rawValue(r.kind), QString::number(r.schemaVersion), id(r.workspaceID),
                                  id(r.notebookID), id(r.artifactID), id(r.attemptID),
                                  r.section ? workspaceSection::rawValue(*r.section) : QStringLiteral("-"),
                                  r.exportDestination ? exportDestination::rawValue(*r.exportDestination)
                                                      : QStringLiteral("-"));
    return qstrdup(qPrintable(text));
}
} // namespace QTest

// The data columns store their values by metatype. The macro has to be used outside any namespace,
// hence the full names.
Q_DECLARE_METATYPE(tovan::TovanRouteDescriptor)
Q_DECLARE_METATYPE(std::optional<tovan::TovanRouteDescriptor>)
Q_DECLARE_METATYPE(std::optional<tovan::HomeDestination>)
Q_DECLARE_METATYPE(tovan::TovanNavigationLocation)

class RouteDescriptorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The host names the kind, and the first path segment is an id whose meaning depends on that
    // kind: the workspace for review or export, the notebook for notebook, the artifact for
    // question or source. The other ids come from the query.
    void parsesRouteLinks_data()
    {
        using namespace routedescriptortest;
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<R>>("expected");
        // A bare std::nullopt has a type of its own and would not match the column type, so the
        // empty value is given the full optional type.
        const std::optional<R> none;
        QTest::newRow("home") << "tovan://home" << std::optional(route(K::home));
        // QUrl turns scheme and host into lower case while parsing, so capitals there make no
        // difference. Query names and values keep their case.
        QTest::newRow("capital scheme and host") << "TOVAN://Home" << std::optional(route(K::home));
        QTest::newRow("home ignores the rest") << link("tovan://home/nonsense?workspace=x#f") << std::optional(route(K::home));
        QTest::newRow("workspaces") << "tovan://workspaces" << std::optional(route(K::workspaces));
        QTest::newRow("workspace") << link("tovan://workspace/{W}") << std::optional(route(K::workspace, w));
        QTest::newRow("workspace upper-case id") << "tovan://workspace/AAAAAAAA-1111-4111-8111-11111111111B"
                                                 << std::optional(route(K::workspace, *uuid::parse("aaaaaaaa-1111-4111-8111-11111111111b")));
        QTest::newRow("workspace with section") << link("tovan://workspace/{W}?section=Notes")
                                                << std::optional(route(K::workspace, w, {}, {}, {}, WorkspaceSection::notes));
        // The section is optional and matched with its case: Notes counts, while notes is dropped
        // and the link still leads to the workspace.
        QTest::newRow("lower-case section ignored") << link("tovan://workspace/{W}?section=notes")
                                                    << std::optional(route(K::workspace, w));
        QTest::newRow("valueless section ignored") << link("tovan://workspace/{W}?section")
                                                   << std::optional(route(K::workspace, w));
        QTest::newRow("workspace without id") << "tovan://workspace" << none;
        QTest::newRow("workspace root only") << "tovan://workspace/" << none;
        // %7B and %7D are encoded braces. An id in braces is refused, although that is QUuid's
        // default text form.
        QTest::newRow("workspace braced id") << link("tovan://workspace/%7B{W}%7D") << none;
        QTest::newRow("workspace short id") << "tovan://workspace/1111-2222" << none;
        QTest::newRow("extra segments and items") << link("tovan://workspace/{W}/more/stuff?other=1&section=Media#frag")
                                                  << std::optional(route(K::workspace, w, {}, {}, {}, WorkspaceSection::media));
        QTest::newRow("notebook") << link("tovan://notebook/{N}?workspace={W}") << std::optional(route(K::notebook, w, n));
        QTest::newRow("notebook without workspace") << link("tovan://notebook/{N}") << none;
        QTest::newRow("notebook path not a uuid") << link("tovan://notebook/abc?workspace={W}") << none;
        QTest::newRow("notebook item named Workspace") << link("tovan://notebook/{N}?Workspace={W}") << none;
        QTest::newRow("notebook valueless workspace") << link("tovan://notebook/{N}?workspace") << none;
        QTest::newRow("notebook empty workspace") << link("tovan://notebook/{N}?workspace=") << none;
        // A repeated item takes its last value, so X followed by W gives w. In the next row the
        // last value is not an id, and the good one before it is not used in its place.
        QTest::newRow("last workspace item wins") << link("tovan://notebook/{N}?workspace={X}&workspace={W}")
                                                  << std::optional(route(K::notebook, w, n));
        QTest::newRow("last item wins even when bad") << link("tovan://notebook/{N}?workspace={W}&workspace=bad") << none;
        QTest::newRow("question") << link("tovan://question/{X}?workspace={W}&notebook={N}")
                                  << std::optional(route(K::question, w, n, x));
        // Question, note and principle links need both a workspace and a notebook; source and
        // assessment links need the workspace alone.
        QTest::newRow("question without notebook") << link("tovan://question/{X}?workspace={W}") << none;
        QTest::newRow("question without workspace") << link("tovan://question/{X}?notebook={N}") << none;
        QTest::newRow("source") << link("tovan://source/{X}?workspace={W}") << std::optional(route(K::source, w, {}, x));
        QTest::newRow("source without workspace") << link("tovan://source/{X}") << none;
        QTest::newRow("note") << link("tovan://note/{X}?notebook={N}&workspace={W}") << std::optional(route(K::note, w, n, x));
        QTest::newRow("note without notebook") << link("tovan://note/{X}?workspace={W}") << none;
        QTest::newRow("principle") << link("tovan://principle/{X}?workspace={W}&notebook={N}")
                                   << std::optional(route(K::principle, w, n, x));
        QTest::newRow("principle without notebook") << link("tovan://principle/{X}?workspace={W}") << none;
        QTest::newRow("review") << link("tovan://review/{W}") << std::optional(route(K::review, w));
        QTest::newRow("review ignores query") << link("tovan://review/{W}?workspace={X}") << std::optional(route(K::review, w));
        QTest::newRow("review without id") << "tovan://review" << none;
        QTest::newRow("quizzes") << link("tovan://quizzes/{W}") << std::optional(route(K::quizzes, w));
        QTest::newRow("assessment") << link("tovan://assessment/{X}?workspace={W}") << std::optional(route(K::assessment, w, {}, x));
        QTest::newRow("assessment with attempt") << link("tovan://assessment/{X}?workspace={W}&attempt={T}")
                                                 << std::optional(route(K::assessment, w, {}, x, t));
        // The attempt is optional, so a value that is no id is dropped and the assessment is still
        // reached. A missing workspace, in contrast, refuses the link.
        QTest::newRow("assessment bad attempt") << link("tovan://assessment/{X}?workspace={W}&attempt=later")
                                                << std::optional(route(K::assessment, w, {}, x));
        QTest::newRow("assessment without workspace") << link("tovan://assessment/{X}") << none;
        QTest::newRow("export study guide") << link("tovan://export/{W}?kind=study-guide")
                                            << std::optional(route(K::export_, w, {}, {}, {}, {}, TovanExportDestination::studyGuide));
        QTest::newRow("export anki") << link("tovan://export/{W}?kind=anki")
                                     << std::optional(route(K::export_, w, {}, {}, {}, {}, TovanExportDestination::anki));
        QTest::newRow("export without kind") << link("tovan://export/{W}") << none;
        // The kind is matched with its case, as a section is, but a bad one refuses the whole
        // link. An export route without its destination would lead nowhere, as the last row of
        // toDestination_data() shows.
        QTest::newRow("export other kind") << link("tovan://export/{W}?kind=Anki") << none;
        QTest::newRow("export valueless kind") << link("tovan://export/{W}?kind") << none;
        QTest::newRow("percent-encoded query value") << link("tovan://export/{W}?kind=study%2Dguide")
                                                     << std::optional(route(K::export_, w, {}, {}, {}, {}, TovanExportDestination::studyGuide));
        // This host shares the scheme with the routes but is not one of them, so it gives no route
        // in either case.
        QTest::newRow("auth callback") << "tovan://auth-callback?code=abc" << none;
        QTest::newRow("auth callback capitals") << "TOVAN://AUTH-CALLBACK" << none;
        QTest::newRow("unknown word") << "tovan://settings" << none;
        QTest::newRow("other scheme") << "https://home" << none;
        QTest::newRow("no host") << "tovan:home" << none;
        QTest::newRow("empty host") << "tovan:///home" << none;
        QTest::newRow("no scheme") << "home" << none;
    }
    void parsesRouteLinks()
    {
        using namespace routedescriptortest;
        QFETCH(QString, url);
        QFETCH(std::optional<R>, expected);
        const auto parsed = R::fromURL(QUrl(url));
        // Presence is compared first. A failed QCOMPARE returns from the function, so parsed holds
        // a value by the time it is dereferenced.
        QCOMPARE(parsed.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(*parsed, *expected);
    }

    // A route holds ids but no names, so the name Biology is lost here. On the way back
    // destination() takes the name from the workspace list.
    void fromLocation_data()
    {
        using namespace routedescriptortest;
        QTest::addColumn<TovanNavigationLocation>("location");
        QTest::addColumn<R>("expected");
        auto at = [](const D& d) { return TovanNavigationLocation::to(d); };
        const QString name = QStringLiteral("Biology");
        QTest::newRow("home") << TovanNavigationLocation::home() << route(K::home);
        // A notebook with a block outranks the section: sources goes in, and a note route without
        // a section comes out. Turned back into a destination, a note opens under notes, so the
        // first section does not survive the round trip.
        QTest::newRow("note block") << at(D::workspace(w, name, WorkspaceSection::sources, n, x)) << route(K::note, w, n, x);
        // Without a block the notebook is lost as well: n goes in, but the route keeps just w and
        // the section.
        QTest::newRow("canvas without block") << at(D::workspace(w, name, WorkspaceSection::notes, n))
                                              << route(K::workspace, w, {}, {}, {}, WorkspaceSection::notes);
        // Review and quizzes have kinds of their own, so the section is left out of the route.
        // Media, further down, stays a workspace route with its section.
        QTest::newRow("review section") << at(D::workspace(w, name, WorkspaceSection::review)) << route(K::review, w);
        QTest::newRow("quizzes section") << at(D::workspace(w, name, WorkspaceSection::quizzes)) << route(K::quizzes, w);
        QTest::newRow("workspace no section") << at(D::workspace(w, name)) << route(K::workspace, w);
        QTest::newRow("workspace media") << at(D::workspace(w, name, WorkspaceSection::media))
                                         << route(K::workspace, w, {}, {}, {}, WorkspaceSection::media);
        QTest::newRow("notebook") << at(D(D::NotebookCanvas{w, n})) << route(K::notebook, w, n);
        QTest::newRow("question") << at(D(D::Question{w, n, x})) << route(K::question, w, n, x);
        QTest::newRow("source") << at(D(D::Source{w, name, x})) << route(K::source, w, {}, x);
        QTest::newRow("principle") << at(D(D::Principle{w, n, x})) << route(K::principle, w, n, x);
        QTest::newRow("assessment") << at(D(D::Assessment{w, name, x, std::nullopt})) << route(K::assessment, w, {}, x);
        QTest::newRow("assessment attempt") << at(D(D::Assessment{w, name, x, t})) << route(K::assessment, w, {}, x, t);
        QTest::newRow("export") << at(D(D::WorkspaceExport{w, name, TovanExportDestination::anki}))
                                << route(K::export_, w, {}, {}, {}, {}, TovanExportDestination::anki);
        // A route has no place for the details of a gap. Of the seven values w alone remains, and
        // the route leads to the quizzes of that workspace.
        QTest::newRow("quiz gap") << at(D(D::QuizGap{w, name, n, x, t, x, QStringLiteral("Why?")})) << route(K::quizzes, w);
        QTest::newRow("workspaces") << at(D::workspaces()) << route(K::workspaces);
        // Gives the same route as the workspace list, so turning it back yields D::workspaces()
        // and not the new workspace form.
        QTest::newRow("new workspace") << at(D::newWorkspace()) << route(K::workspaces);
    }
    void fromLocation()
    {
        using namespace routedescriptortest;
        QFETCH(TovanNavigationLocation, location);
        QFETCH(R, expected);
        QCOMPARE(R::fromLocation(location), expected);
    }

    // An empty result has more than one meaning. Home has no destination here, while the other
    // empty rows lack a field their kind needs or name a workspace that is not in the list. A
    // caller cannot tell these apart from the result alone.
    void toDestination_data()
    {
        using namespace routedescriptortest;
        QTest::addColumn<R>("route");
        QTest::addColumn<std::optional<D>>("expected");
        const QString name = QStringLiteral("Biology");
        const std::optional<D> none;
        QTest::newRow("home") << route(K::home) << none;
        QTest::newRow("workspaces") << route(K::workspaces) << std::optional(D::workspaces());
        // This kind does not look its workspace up, so x, which is not in the list, does no harm.
        QTest::newRow("workspaces ignores missing workspace") << route(K::workspaces, x) << std::optional(D::workspaces());
        QTest::newRow("workspace defaults to Overview") << route(K::workspace, w)
                                                        << std::optional(D::workspace(w, name, WorkspaceSection::overview));
        // The notebook and artifact are not used by this kind: n and x go in, but the destination
        // has just the workspace and section.
        QTest::newRow("workspace keeps section") << route(K::workspace, w, n, x, {}, WorkspaceSection::sources)
                                                 << std::optional(D::workspace(w, name, WorkspaceSection::sources));
        QTest::newRow("workspace unknown") << route(K::workspace, x) << none;
        QTest::newRow("workspace missing id") << route(K::workspace) << none;
        QTest::newRow("review") << route(K::review, w) << std::optional(D::workspace(w, name, WorkspaceSection::review));
        QTest::newRow("quizzes") << route(K::quizzes, w) << std::optional(D::workspace(w, name, WorkspaceSection::quizzes));
        QTest::newRow("note") << route(K::note, w, n, x) << std::optional(D::workspace(w, name, WorkspaceSection::notes, n, x));
        QTest::newRow("note without block") << route(K::note, w, n) << none;
        QTest::newRow("note without notebook") << route(K::note, w, {}, x) << none;
        QTest::newRow("notebook") << route(K::notebook, w, n) << std::optional(D(D::NotebookCanvas{w, n}));
        QTest::newRow("notebook without notebook") << route(K::notebook, w) << none;
        QTest::newRow("question") << route(K::question, w, n, x) << std::optional(D(D::Question{w, n, x}));
        QTest::newRow("question without artifact") << route(K::question, w, n) << none;
        QTest::newRow("principle") << route(K::principle, w, n, x) << std::optional(D(D::Principle{w, n, x}));
        QTest::newRow("principle without notebook") << route(K::principle, w, {}, x) << none;
        QTest::newRow("source") << route(K::source, w, {}, x) << std::optional(D(D::Source{w, name, x}));
        QTest::newRow("source workspace gone") << route(K::source, x, {}, x) << none;
        QTest::newRow("source without artifact") << route(K::source, w) << none;
        QTest::newRow("assessment") << route(K::assessment, w, {}, x) << std::optional(D(D::Assessment{w, name, x, std::nullopt}));
        QTest::newRow("assessment attempt") << route(K::assessment, w, {}, x, t) << std::optional(D(D::Assessment{w, name, x, t}));
        QTest::newRow("assessment without artifact") << route(K::assessment, w) << none;
        QTest::newRow("export") << route(K::export_, w, {}, {}, {}, {}, TovanExportDestination::studyGuide)
                                << std::optional(D(D::WorkspaceExport{w, name, TovanExportDestination::studyGuide}));
        QTest::newRow("export without destination") << route(K::export_, w) << none;
    }
    void toDestination()
    {
        using namespace routedescriptortest;
        QFETCH(R, route);
        QFETCH(std::optional<D>, expected);
        // The first match names the destination.
        const QList<Workspace> list{row(n, QStringLiteral("Other")), row(w, QStringLiteral("Biology")),
                                    row(w, QStringLiteral("Duplicate"))};
        // The list has no row for x, which therefore serves as the unknown workspace. Since n
        // comes first and w appears twice, picking the first row would give the name Other, and
        // picking the last match would give Duplicate.
        const auto d = route.destination(list);
        QCOMPARE(d.has_value(), expected.has_value());
        if (expected)
            QVERIFY(*d == *expected);
    }

    // schemaVersion and kind are required. Other fields may be missing or null, but a value that
    // cannot be read refuses the whole route: the section notes is refused here, while a link
    // merely drops it.
    void storedForm_data()
    {
        using namespace routedescriptortest;
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<R>>("expected");
        const std::optional<R> none;
        QTest::newRow("minimal") << QByteArray(R"({"schemaVersion":1,"kind":"home"})") << std::optional(route(K::home));
        QTest::newRow("nulls read as absent")
            << QByteArray(R"({"schemaVersion":1,"kind":"workspaces","workspaceID":null,"section":null,"exportDestination":null})")
            << std::optional(route(K::workspaces));
        QTest::newRow("every field")
            << link(R"({"schemaVersion":1,"kind":"assessment","workspaceID":"{W}","notebookID":"{N}","artifactID":"{X}","attemptID":"{T}","section":"Quizzes","exportDestination":"anki"})")
                   .toUtf8()
            << std::optional(route(K::assessment, w, n, x, t, WorkspaceSection::quizzes, TovanExportDestination::anki));
        // Decoding keeps the version it finds, so the caller has to judge it; the restoration
        // store refuses a route of version 2. The lambda is needed because route() takes no
        // version.
        QTest::newRow("other schema decodes") << QByteArray(R"({"schemaVersion":2,"kind":"home"})") << [] {
            auto r = route(K::home);
            r.schemaVersion = 2;
            return std::optional(r);
        }();
        // The stored word is export. The enumerator ends in an underscore because export is a C++
        // keyword.
        QTest::newRow("export keyword") << link(R"({"schemaVersion":1,"kind":"export","workspaceID":"{W}","exportDestination":"study-guide"})").toUtf8()
                                        << std::optional(route(K::export_, w, {}, {}, {}, {}, TovanExportDestination::studyGuide));
        QTest::newRow("missing kind") << QByteArray(R"({"schemaVersion":1})") << none;
        QTest::newRow("missing schema") << QByteArray(R"({"kind":"home"})") << none;
        QTest::newRow("null kind") << QByteArray(R"({"schemaVersion":1,"kind":null})") << none;
        QTest::newRow("unknown kind") << QByteArray(R"({"schemaVersion":1,"kind":"Home"})") << none;
        QTest::newRow("unknown section") << QByteArray(R"({"schemaVersion":1,"kind":"home","section":"notes"})") << none;
        QTest::newRow("unknown export") << QByteArray(R"({"schemaVersion":1,"kind":"home","exportDestination":"pdf"})") << none;
        QTest::newRow("bad uuid") << QByteArray(R"({"schemaVersion":1,"kind":"home","workspaceID":"{x}"})") << none;
        // The version must be a whole number; 1.5 is not cut down to 1.
        QTest::newRow("fractional schema") << QByteArray(R"({"schemaVersion":1.5,"kind":"home"})") << none;
    }
    void storedForm()
    {
        using namespace routedescriptortest;
        QFETCH(QByteArray, json);
        QFETCH(std::optional<R>, expected);
        std::optional<R> decoded;
        // A DecodingError counts as a refusal and leaves decoded empty. An exception of another
        // type is not caught here, so it cannot pass for an expected refusal.
        try {
            decoded = R::decode(JsonValueRef::parse(json));
        } catch (const DecodingError&) {
        }
        QCOMPARE(decoded.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(*decoded, *expected);
            // Encoding and decoding again must give the same route, also for version 2. This
            // stands outside the try block, so an error here is not taken for a refusal.
            QCOMPARE(R::decode(JsonValueRef::parse(decoded->encode().toJson())), *expected);
        }
    }

    // The bytes are compared, so the order of the keys counts. Absent fields are left out rather
    // than written as null, though decoding accepts both. encode() does not filter by kind: the
    // export route below also writes its notebook, artifact and attempt.
    void writesKeysInOrderAndLeavesAbsentOut()
    {
        using namespace routedescriptortest;
        QCOMPARE(route(K::home).encode().toJson(), QByteArray(R"({"schemaVersion":1,"kind":"home"})"));
        QCOMPARE(route(K::export_, w, n, x, t, WorkspaceSection::media, TovanExportDestination::studyGuide).encode().toJson(),
                 link(R"({"schemaVersion":1,"kind":"export","workspaceID":"{W}","notebookID":"{N}","artifactID":"{X}","attemptID":"{T}","section":"Media","exportDestination":"study-guide"})")
                     .toUtf8());
    }
};

// The .moc include that follows holds the meta-object code for the Q_OBJECT class above. A class
// defined in a source file rather than a header needs it there, or the build fails.
TOVAN_TEST(RouteDescriptorTest)
#include "tst_RouteDescriptor.moc"
