/*
 * Checks the value types behind home navigation and the names derived from an account.
 * Destinations are compared, hashed and used as keys; locations wrap a destination or stand for
 * home; the history keeps a list of locations with an index into it. Because the history decides
 * whether two places are the same through location equality, the equality tests support the
 * history tests that follow them. The last tests turn account metadata and an e-mail address into
 * a display name and a slug. Everything runs on plain values, without a window or repository.
 */
#include "TestRegistry.h"

#include "home/model/AccountName.h"
#include "home/model/HomeDestination.h"
#include "home/model/TovanNavigationHistory.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>

using namespace tovan;

namespace homenavigationtest {
const QUuid w1("{11111111-1111-4111-8111-111111111111}");
const QUuid w2("{22222222-2222-4222-8222-222222222222}");
const QUuid n1("{33333333-3333-4333-8333-333333333333}");
const QUuid q1("{44444444-4444-4444-8444-444444444444}");
const QUuid p1("{55555555-5555-4555-8555-555555555555}");
const QUuid a1("{66666666-6666-4666-8666-666666666666}");

using D = HomeDestination;

// Only the draft and the gap id vary, so a difference between two gaps can come from nothing else.
// Passing std::nullopt gives a gap without an id.
D gap(const QString& draft, std::optional<QUuid> gapID = q1)
{
    return D::QuizGap{w1, QStringLiteral("Biology"), n1, std::nullopt, p1, gapID, draft};
}

TovanNavigationLocation at(const D& d) { return TovanNavigationLocation::to(d); }

// Writes a history as its entries followed by the index: "home,A,B@1" means three entries with A
// as the current one. A destination without a workspace name is written as "?", so places have to
// be told apart by name for this to be useful.
QString describe(const TovanNavigationHistory& h)
{
    QStringList names;
    for (const auto& e : h.entries)
        names << (e.isHome() ? QStringLiteral("home") : e.destination->workspaceName().value_or(QStringLiteral("?")));
    return names.join(QLatin1Char(',')) + QStringLiteral("@") + QString::number(h.index);
}
} // namespace homenavigationtest

// Test columns are stored as QVariant values, which need these types to be known to the meta-type
// system. The macro has to stand outside any namespace, hence the full names.
Q_DECLARE_METATYPE(tovan::HomeDestination)
Q_DECLARE_METATYPE(std::optional<QString>)

class HomeNavigationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void destinationEquality_data()
    {
        using namespace homenavigationtest;
        QTest::addColumn<D>("a");
        QTest::addColumn<D>("b");
        QTest::addColumn<bool>("equal");
        // The same word in two encodings: four code units with the ready-made accented letter,
        // five with a plain e and a combining accent. Names must be compared by canonical
        // equivalence and not unit by unit.
        const QString composed = QStringLiteral("Caf\u00e9");
        const QString decomposed = QStringLiteral("Cafe\u0301");
        QTest::newRow("composed and decomposed names") << D::workspace(w1, composed) << D::workspace(w1, decomposed) << true;
        QTest::newRow("different names") << D::workspace(w1, QStringLiteral("A")) << D::workspace(w1, QStringLiteral("B")) << false;
        // A missing section is a value of its own. It is not treated as Overview, even if both
        // might lead to similar screens.
        QTest::newRow("no section vs Overview") << D::workspace(w1, QStringLiteral("A"))
                                                << D::workspace(w1, QStringLiteral("A"), WorkspaceSection::overview) << false;
        QTest::newRow("same section") << D::workspace(w1, QStringLiteral("A"), WorkspaceSection::notes, n1, q1)
                                      << D::workspace(w1, QStringLiteral("A"), WorkspaceSection::notes, n1, q1) << true;
        QTest::newRow("note block differs") << D::workspace(w1, QStringLiteral("A"), WorkspaceSection::notes, n1, q1)
                                            << D::workspace(w1, QStringLiteral("A"), WorkspaceSection::notes, n1, p1) << false;
        QTest::newRow("workspaces twice") << D::workspaces() << D::workspaces() << true;
        QTest::newRow("new workspace twice") << D::newWorkspace() << D::newWorkspace() << true;
        QTest::newRow("workspaces vs new workspace") << D::workspaces() << D::newWorkspace() << false;
        QTest::newRow("workspaces vs a workspace") << D::workspaces() << D::workspace(w1, QString()) << false;
        // The D(...) around each value matters: the column was declared with type D, and a
        // streamed value must have exactly the type of its column.
        QTest::newRow("assessment with and without attempt")
            << D(D::Assessment{w1, QStringLiteral("A"), a1, std::nullopt}) << D(D::Assessment{w1, QStringLiteral("A"), a1, q1})
            << false;
        QTest::newRow("assessment names canonical")
            << D(D::Assessment{w1, composed, a1, q1}) << D(D::Assessment{w1, decomposed, a1, q1}) << true;
        QTest::newRow("export kinds") << D(D::WorkspaceExport{w1, QStringLiteral("A"), TovanExportDestination::studyGuide})
                                      << D(D::WorkspaceExport{w1, QStringLiteral("A"), TovanExportDestination::anki}) << false;
        QTest::newRow("gap drafts differ") << gap(QStringLiteral("Why?")) << gap(QStringLiteral("How?")) << false;
        QTest::newRow("gap drafts canonical") << gap(composed) << gap(decomposed) << true;
        QTest::newRow("gap without id") << gap(QStringLiteral("Why?")) << gap(QStringLiteral("Why?"), std::nullopt) << false;
        // Both sides carry the same ids here, so only the kind of destination can make them
        // differ. Equality must look at the kind before the fields.
        QTest::newRow("notebook vs question same ids") << D(D::NotebookCanvas{w1, n1}) << D(D::Question{w1, n1, n1}) << false;
        QTest::newRow("question vs principle same ids") << D(D::Question{w1, n1, p1}) << D(D::Principle{w1, n1, p1}) << false;
        QTest::newRow("source workspace differs") << D(D::Source{w1, QStringLiteral("A"), q1})
                                                  << D(D::Source{w2, QStringLiteral("A"), q1}) << false;
    }
    void destinationEquality()
    {
        using namespace homenavigationtest;
        QFETCH(D, a);
        QFETCH(D, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
        // Equal values must have equal hashes under the same seed, otherwise hashed containers
        // would miss them. Nothing is asked of unequal values, since their hashes may collide.
        if (equal)
            QCOMPARE(qHash(a, 7), qHash(b, 7));
        // The set needs equality and hashing to agree: it merges the two values into one element
        // only when both do.
        QSet<D> set{a, b};
        QCOMPARE(set.size(), equal ? 1 : 2);
    }

    void dictionaryFindsAFreshlyBuiltKey()
    {
        using namespace homenavigationtest;
        QHash<D, int> tokens;
        tokens.insert(D::workspace(w1, QStringLiteral("Caf\u00e9"), WorkspaceSection::sources), 4);
        // The second insert has an equal key, so it replaces 4 with 5 and the size stays 1. The
        // lookup uses the decomposed spelling and must still find 5.
        tokens.insert(D::workspace(w1, QStringLiteral("Caf\u00e9"), WorkspaceSection::sources), 5);
        QCOMPARE(tokens.size(), 1);
        QCOMPARE(tokens.value(D::workspace(w1, QStringLiteral("Cafe\u0301"), WorkspaceSection::sources)), 5);
        QCOMPARE(D::workspace(w1, QStringLiteral("Biology")).workspaceName(), std::optional<QString>(QStringLiteral("Biology")));
        QCOMPARE(D::workspaces().workspaceID(), std::nullopt);
        QCOMPARE(D(D::Principle{w2, n1, p1}).workspaceID(), std::optional<QUuid>(w2));
        QCOMPARE(D(D::Principle{w2, n1, p1}).kind(), D::Case::principle);
    }

    void locations()
    {
        using namespace homenavigationtest;
        const auto home = TovanNavigationLocation::home();
        QVERIFY(home == TovanNavigationLocation::home());
        QVERIFY(!(home == at(D::workspaces())));
        QVERIFY(at(D::workspace(w1, QStringLiteral("Caf\u00e9"))) == at(D::workspace(w1, QStringLiteral("Cafe\u0301"))));
        QCOMPARE(qHash(at(D::workspace(w1, QStringLiteral("Caf\u00e9")))), qHash(at(D::workspace(w1, QStringLiteral("Cafe\u0301")))));
        // Home is listed twice and merges into one, while the workspace directory stays separate,
        // which leaves two elements.
        QSet<TovanNavigationLocation> set{home, at(D::workspaces()), home};
        QCOMPARE(set.size(), 2);
    }

    void historyWorkedSequence()
    {
        using namespace homenavigationtest;
        const auto A = at(D::workspace(w1, QStringLiteral("A")));
        const auto B = at(D::workspace(w1, QStringLiteral("B")));
        const auto C = at(D::workspace(w1, QStringLiteral("C")));
        TovanNavigationHistory h;
        QCOMPARE(describe(h), QStringLiteral("home@0"));
        QVERIFY(!h.canGoBack());
        QVERIFY(!h.canGoForward());
        // A new history already contains home, so pushing home again changes nothing.
        h.push(TovanNavigationLocation::home());
        QCOMPARE(describe(h), QStringLiteral("home@0"));
        h.push(A);
        h.push(B);
        QCOMPARE(describe(h), QStringLiteral("home,A,B@2"));
        // Going back returns the place arrived at, not the one just left. From "home,A,B@2" the
        // first step gives A and the second gives home.
        QCOMPARE(h.goBack(), std::optional(A));
        QVERIFY(h.canGoForward());
        QCOMPARE(h.goBack(), std::optional(TovanNavigationLocation::home()));
        // The copy shows that a step beyond the first entry returns nothing and also leaves the
        // entries and index untouched. The same is checked at the far end below.
        const TovanNavigationHistory atStart = h;
        QCOMPARE(h.goBack(), std::nullopt);
        QCOMPARE(h, atStart);
        QCOMPARE(h.goForward(), std::optional(A));
        // Pushing the current place keeps the forward entries.
        h.push(A);
        QCOMPARE(describe(h), QStringLiteral("home,A,B@1"));
        QVERIFY(h.canGoForward());
        // A is current at index 1 and B lies ahead. Pushing a different place drops B and puts C
        // there, which gives "home,A,C@2".
        h.push(C);
        QCOMPARE(describe(h), QStringLiteral("home,A,C@2"));
        QVERIFY(!h.canGoForward());
        h.push(C);
        QCOMPARE(describe(h), QStringLiteral("home,A,C@2"));
        const TovanNavigationHistory atEnd = h;
        QCOMPARE(h.goForward(), std::nullopt);
        QCOMPARE(h, atEnd);
        // Home is already the first entry but gets added again: a push is ignored only when it
        // repeats the current place, not when the place occurs earlier.
        h.push(TovanNavigationLocation::home());
        QCOMPARE(describe(h), QStringLiteral("home,A,C,home@3"));
        QCOMPARE(h.current(), TovanNavigationLocation::home());
        // The directory is a place of its own, not home.
        h.push(at(D::workspaces()));
        // The entries are now home, A, C, home and the directory. They are counted instead of
        // described because the directory is not a named workspace.
        QCOMPARE(h.entries.size(), 5);
    }

    // Restating replaces the current entry without adding one. If the new value equals a
    // neighbour, the two merge, so that equal places never stand next to each other. Entries ahead
    // are otherwise kept, unlike with push.
    void restatingTheCurrentEntry_data()
    {
        QTest::addColumn<QStringList>("pushed"); // names of workspace places, "home" for home
        QTest::addColumn<int>("backs");
        QTest::addColumn<QString>("restatedAs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in place, forward kept") << QStringList{"A", "B"} << 1 << "A2" << "home,A2,B@1";
        QTest::newRow("same place changes nothing") << QStringList{"A", "B"} << 1 << "A" << "home,A,B@1";
        QTest::newRow("at the end") << QStringList{"A"} << 0 << "A2" << "home,A2@1";
        // The current entry is B at index 2. Restated as A it equals the entry before it, so one
        // of them goes and the index drops to 1.
        QTest::newRow("merges into the one before") << QStringList{"A", "B"} << 0 << "A" << "home,A@1";
        // The current entry is A at index 1. Restated as B it equals the entry after it, so one
        // goes and the index stays at 1.
        QTest::newRow("merges into the one after") << QStringList{"A", "B"} << 1 << "B" << "home,B@1";
        // The home entry can be restated like any other. It becomes A, merges with the A after it,
        // and the history is left with a single entry that is not home.
        QTest::newRow("home itself") << QStringList{"A"} << 1 << "A" << "A@0";
    }
    void restatingTheCurrentEntry()
    {
        using namespace homenavigationtest;
        QFETCH(QStringList, pushed);
        QFETCH(int, backs);
        QFETCH(QString, restatedAs);
        QFETCH(QString, expected);
        auto place = [](const QString& name) {
            return name == QLatin1String("home") ? TovanNavigationLocation::home() : at(D::workspace(w1, name));
        };
        TovanNavigationHistory h;
        for (const QString& name : pushed)
            h.push(place(name));
        for (int i = 0; i < backs; ++i)
            h.goBack();
        h.restateCurrent(place(restatedAs));
        QCOMPARE(describe(h), expected);
        QCOMPARE(h.current(), place(restatedAs));
        QVERIFY(h.index >= 0 && h.index < h.entries.size());
    }

    // The name is looked for in full_name, then name, then the part of the e-mail before the at
    // sign, and blank values are passed over. The display name is the first word of a name as
    // written, or the first letters of the e-mail with a capital. The slug uses the whole source,
    // lower-cased, with each run of other characters turned into one hyphen and none at the ends.
    // An empty slug becomes "learner".
    void accountNames_data()
    {
        QTest::addColumn<QJsonObject>("metadata");
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("slug");
        // Both helpers give a std::optional<QString>, the exact column type; a bare std::nullopt
        // would not match it.
        const auto none = std::optional<QString>();
        const auto mail = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };
        QTest::newRow("full name wins") << QJsonObject{{"full_name", "ada LOVELACE"}, {"name", "Countess"}} << none
                                        << "ada" << "ada-lovelace";
        QTest::newRow("blank full name falls to name") << QJsonObject{{"full_name", "   "}, {"name", "Grace"}} << mail("x@y.z")
                                                       << "Grace" << "grace";
        QTest::newRow("e-mail with dot") << QJsonObject{} << mail("ab.cd@example.com") << "Ab" << "ab-cd";
        // The display name needs letters, so it stays empty here, while the slug accepts digits
        // and becomes "12-34".
        QTest::newRow("e-mail digits only") << QJsonObject{} << mail("12.34@example.com") << "" << "12-34";
        QTest::newRow("nothing") << QJsonObject{} << none << "" << "learner";
        // None of the characters can go into a slug. It becomes "learner" and does not fall back
        // to "taro" from the e-mail, because a usable name was already found.
        QTest::newRow("non-Latin full name") << QJsonObject{{"full_name", "\u5c71\u7530 \u592a\u90ce"}} << mail("taro@example.com")
                                             << "\u5c71\u7530" << "learner";
        QTest::newRow("punctuation runs") << QJsonObject{{"name", "--Jean  &  Luc!!"}} << none << "--Jean" << "jean-luc";
        QTest::newRow("underscore first") << QJsonObject{} << mail("_ab@example.com") << "Ab" << "ab";
        // Leading at signs are skipped, so the local part is "bob" and not the empty text before
        // the first sign.
        QTest::newRow("leading at sign") << QJsonObject{} << mail("@@bob@example.com") << "Bob" << "bob";
        QTest::newRow("only at signs") << QJsonObject{} << mail("@@") << "" << "learner";
        // Only a space ends the first word, so the tab stays inside the display name. In the slug
        // the tab is one more character outside the allowed set and turns into a hyphen.
        QTest::newRow("tab does not split") << QJsonObject{{"name", "Mary\tAnn Smith"}} << none << "Mary\tAnn" << "mary-ann-smith";
        // Upper-casing the sharp s yields two letters, so the display name grows from two
        // characters to three. The slug drops that letter because it lies outside a to z.
        QTest::newRow("full upper-casing") << QJsonObject{} << mail("\u00dfa@example.com") << "SSa" << "a";
        QTest::newRow("accented letters are outside") << QJsonObject{{"name", "Zo\u00eb"}} << none << "Zo\u00eb" << "zo";
        QTest::newRow("non-string names dropped") << QJsonObject{{"full_name", 12}, {"name", QJsonValue::Null}}
                                                  << mail("li@example.com") << "Li" << "li";
        QTest::newRow("blank e-mail local part") << QJsonObject{} << mail("  @example.com") << "" << "learner";
    }
    void accountNames()
    {
        QFETCH(QJsonObject, metadata);
        QFETCH(std::optional<QString>, email);
        QFETCH(QString, displayName);
        QFETCH(QString, slug);
        const auto strings = userMetadataStrings(metadata);
        QCOMPARE(accountDisplayName(strings, email), displayName);
        QCOMPARE(accountSlug(strings, email), slug);
    }

    void metadataStringsKeepOnlyStrings()
    {
        // Numbers, booleans, objects, arrays and null are left out and not converted to text.
        // Strings pass through unchanged, so the spaces around the avatar_url value stay; skipping
        // blank names is left to the name functions.
        const QJsonObject metadata{{"full_name", "Ada"}, {"age", 36}, {"admin", true}, {"nested", QJsonObject{{"a", "b"}}},
                                   {"list", QJsonArray{"x"}}, {"gone", QJsonValue::Null}, {"avatar_url", " https://x "}};
        const QHash<QString, QString> expected{{"full_name", "Ada"}, {"avatar_url", " https://x "}};
        QCOMPARE(userMetadataStrings(metadata), expected);
    }
};

TOVAN_TEST(HomeNavigationTest)
#include "tst_HomeNavigation.moc"
