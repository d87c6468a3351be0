/*
 * Scans a source tree for #include lines, maps each file and each quoted target to a layer by path
 * alone, and reports the pairs that break the order. The Checker constructor reads the whole tree
 * into memory; violations() then walks the sorted files, asks placeOf where both ends sit and
 * refusal whether the step is allowed, and for model files follows the included headers down to
 * QtWidgets. The test class runs this twice over: on small temporary trees with one planted file
 * each, comparing the exact report text, and on the real tree, where a single violation fails the
 * test.
 */
#include "TestRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// Checks every #include line of Tovan/ against the one-way rule:
//   foundation <- {platform, contracts, ui-kit} <- backend <- <area>/model <- <area>/view <- app
// platform, contracts and ui-kit never include each other; a view never includes another area's
// view; a model never reaches QtWidgets, not even through a header it includes. An area that
// another builds on (the mind map on the canvas) never includes that other area: what both screens
// share lives in the one below.
namespace layering_test {

// `unplaced` stands for a file inside an area folder but outside its model and view folders. That
// differs from the nullopt of placeOf, which means the path matches no known folder at all.
enum class Layer { foundation, platform, contracts, uiKit, backend, model, view, app, unplaced };

// For `unplaced` the area is filled in too, so that messages can name the folder; for the
// remaining layers it stays empty.
struct Place {
    Layer layer = Layer::unplaced;
    QString area; // for model and view
};

// Gives the height used to compare layers: a file may include equal or lower ranks, subject to the
// extra rules in refusal. The three layers at rank 1 are siblings, so equal rank alone does not
// permit an include between them.
int rank(Layer layer)
{
    switch (layer) {
    case Layer::foundation: return 0;
    case Layer::platform:
    case Layer::contracts:
    case Layer::uiKit: return 1;
    case Layer::backend: return 2;
    case Layer::model: return 3;
    case Layer::view: return 4;
    case Layer::app: return 5;
    // Being lower than every real rank, -1 would pass the "not higher than me" comparison, so
    // refusal has to turn unplaced targets away before it compares ranks.
    case Layer::unplaced: return -1;
    }
    return -1;
}

// Builds the name shown in reports, which the expected texts in rule_data match character by
// character. Models and views carry their area, as in "canvas/model"; an unplaced file shows the
// bare area.
QString layerName(const Place& place)
{
    switch (place.layer) {
    case Layer::foundation: return QStringLiteral("foundation");
    case Layer::platform: return QStringLiteral("platform");
    case Layer::contracts: return QStringLiteral("contracts");
    case Layer::uiKit: return QStringLiteral("ui-kit");
    case Layer::backend: return QStringLiteral("backend");
    case Layer::model: return place.area + QStringLiteral("/model");
    case Layer::view: return place.area + QStringLiteral("/view");
    case Layer::app: return QStringLiteral("app");
    case Layer::unplaced: return place.area;
    }
    return {};
}

// Where a path relative to Tovan/ sits; nullopt when its first folder is not part of the tree.
std::optional<Place> placeOf(const QString& path, const QSet<QString>& areas)
{
    // The one file accepted directly under the root. It counts as app, so it may include from
    // every layer.
    if (path == QLatin1String("main.cpp"))
        return Place{Layer::app, {}};
    // Only the text of the path is examined, not the disk. "B0.h" has a single part and gives
    // nullopt even when a file of that name lies beside the including one; this is how
    // folder-relative includes are caught.
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() < 2)
        return std::nullopt;
    const QString& top = parts.first();
    if (top == QLatin1String("foundation"))
        return Place{Layer::foundation, {}};
    if (top == QLatin1String("platform"))
        return Place{Layer::platform, {}};
    if (top == QLatin1String("contracts"))
        return Place{Layer::contracts, {}};
    if (top == QLatin1String("ui-kit"))
        return Place{Layer::uiKit, {}};
    if (top == QLatin1String("backend"))
        return Place{Layer::backend, {}};
    if (top == QLatin1String("app"))
        return Place{Layer::app, {}};
    // Areas are not a fixed list: the caller passes the top folders found in the tree. A first
    // part such as ".." or a misspelt folder ends here as nullopt.
    if (!areas.contains(top))
        return std::nullopt;
    // Three parts are needed so that a file follows the folder: "canvas/model/M.h" is a model,
    // while "canvas/Loose.h" falls through to unplaced.
    if (parts.size() >= 3 && parts[1] == QLatin1String("model"))
        return Place{Layer::model, top};
    if (parts.size() >= 3 && parts[1] == QLatin1String("view"))
        return Place{Layer::view, top};
    return Place{Layer::unplaced, top};
}

// Areas that build on another, as (upper, lower).
const QList<std::pair<QString, QString>>& areasBuiltOn()
{
    // A new area that builds on another gets its pair here, upper first. Without a pair, models of
    // two areas may include each other in both directions.
    static const QList<std::pair<QString, QString>> pairs{{QStringLiteral("mindmap"), QStringLiteral("canvas")}};
    return pairs;
}

bool isModelOrView(const Place& place)
{
    return place.layer == Layer::model || place.layer == Layer::view;
}

// Why `from` may not include `to`; empty when it may.
QString refusal(const Place& from, const Place& to)
{
    // Runs before the general checks because those would let such includes through: canvas/model
    // to mindmap/model is the same layer, and canvas/view to mindmap/model goes down from rank 4
    // to rank 3. The pair is tested in one direction only, so mindmap may still include canvas.
    if (isModelOrView(from) && isModelOrView(to))
        for (const auto& [upper, lower] : areasBuiltOn())
            if (from.area == lower && to.area == upper)
                return QStringLiteral("%1 sits below %2, which builds on it").arg(lower, upper);
    if (to.layer == Layer::unplaced)
        return QStringLiteral("%1 is not in a layer").arg(layerName(to));
    // Equal layers settle here, which keeps the sibling test below from refusing contracts that
    // include other contracts. Models may cross areas; views may include only views of their own
    // area.
    if (from.layer == to.layer) {
        if (from.layer == Layer::view && from.area != to.area)
            return QStringLiteral("a view never includes another area's view");
        return {};
    }
    if (rank(from.layer) == 1 && rank(to.layer) == 1)
        return QStringLiteral("platform, contracts and ui-kit never include each other");
    // Siblings and contracts themselves are dealt with above, so what reaches this line is backend
    // or higher. The rank test would refuse those as well; this one gives the more specific
    // message.
    if (from.layer == Layer::contracts && to.layer != Layer::foundation)
        return QStringLiteral("contracts include foundation only");
    // Example: backend (2) including canvas/model (3) gives "backend sits below canvas/model",
    // whereas home/view (4) including canvas/model (3) passes.
    if (rank(to.layer) > rank(from.layer))
        return QStringLiteral("%1 sits below %2").arg(layerName(from), layerName(to));
    return {};
}

// One #include directive. `line` counts from 1, `target` is the trimmed text between the
// delimiters, and `quoted` separates "..." from <...>, which violations() treats by different
// rules.
struct Include {
    int line;
    QString target;
    bool quoted;
};

// One line of the report. `file` is relative to the scanned root, and report() puts the "Tovan/"
// prefix in front.
struct Violation {
    QString file;
    int line;
    QString text;
};

// Holds a snapshot of one tree: files are read only during construction, so everything must be on
// disk before a Checker is made, and later edits go unseen.
class Checker {
public:
    Checker(QString root, QSet<QString> widgetHeaders) : m_root(std::move(root)), m_widgetHeaders(std::move(widgetHeaders))
    {
        m_root = QDir(m_root).absolutePath();
        QDirIterator it(m_root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(m_root).relativeFilePath(it.next());
            m_files.append(path);
            const QStringList parts = path.split(QLatin1Char('/'));
            if (parts.size() >= 2)
                m_topFolders.insert(parts.first());
        }
        // Directory iteration promises no particular order; sorting makes the order of violations,
        // and so the report text, repeatable.
        std::sort(m_files.begin(), m_files.end());
        static const QSet<QString> layers{QStringLiteral("foundation"), QStringLiteral("platform"),
                                          QStringLiteral("contracts"),  QStringLiteral("ui-kit"),
                                          QStringLiteral("backend"),    QStringLiteral("app")};
        // Whatever top folder is not one of the fixed layers becomes an area. A newly added folder
        // is therefore held to the model/view layout without any change here.
        for (const QString& top : std::as_const(m_topFolders))
            if (!layers.contains(top))
                m_areas.insert(top);
        for (const QString& file : std::as_const(m_files))
            m_includes.insert(file, readIncludes(file));
    }

    // Adds at most one violation per include, since each refusal moves on to the next one. Order
    // within a file follows its lines. Not const, because widgetChain fills its cache on the way.
    QList<Violation> violations()
    {
        QList<Violation> out;
        for (const QString& file : std::as_const(m_files)) {
            const std::optional<Place> from = placeOf(file, m_areas);
            if (!from)
                continue;
            if (from->layer == Layer::unplaced) {
                out.append({file, 1, QStringLiteral("%1 files live under %1/model or %1/view").arg(from->area)});
                continue;
            }
            for (const Include& include : m_includes.value(file)) {
                // Angle-bracket includes are not placed in a layer; the only question asked of
                // them is whether a model names a QtWidgets header directly.
                if (!include.quoted) {
                    if (from->layer == Layer::model && isWidgetHeader(include.target))
                        out.append({file, include.line,
                                    QStringLiteral("includes <%1>: a model never includes QtWidgets").arg(include.target)});
                    continue;
                }
                // These files are generated by Qt's moc and are included by bare name, so placeOf
                // would return nullopt and the include would be reported as not relative to
                // Tovan/.
                if (include.target.endsWith(QLatin1String(".moc")))
                    continue;
                const QString shown = QStringLiteral("includes \"%1\": ").arg(include.target);
                const std::optional<Place> to = placeOf(include.target, m_areas);
                if (!to) {
                    out.append({file, include.line, shown + QStringLiteral("write includes relative to Tovan/")});
                    continue;
                }
                if (const QString why = refusal(*from, *to); !why.isEmpty()) {
                    out.append({file, include.line, shown + why});
                    continue;
                }
                // Reached only when the layer rule allows the include. A model may include ui-kit
                // by rank, yet ui-kit headers may use widgets, so the header's own includes have
                // to be followed.
                if (from->layer == Layer::model) {
                    if (const QString chain = widgetChain(include.target); !chain.isEmpty())
                        out.append({file, include.line,
                                    shown + QStringLiteral("a model never reaches QtWidgets (%1)").arg(chain)});
                }
            }
        }
        return out;
    }

private:
    QList<Include> readIncludes(const QString& file) const
    {
        // Only whitespace may come before the #, so an include behind // does not match. The first
        // capture is the opening delimiter, the second the target. Being static, the pattern is
        // compiled once for all files.
        static const QRegularExpression line(QStringLiteral("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]"));
        QList<Include> out;
        QFile f(m_root + QLatin1Char('/') + file);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return out;
        int number = 0;
        while (!f.atEnd()) {
            ++number;
            const QString text = QString::fromUtf8(f.readLine());
            const QRegularExpressionMatch m = line.match(text);
            if (m.hasMatch())
                out.append({number, m.captured(2).trimmed(), m.captured(1) == QLatin1String("\"")});
        }
        return out;
    }

    bool isWidgetHeader(const QString& target) const
    {
        // Covers the module spellings <QtWidgets> and <QtWidgets/QWidget>; bare class headers such
        // as <QWidget> are looked up in the set given to the constructor.
        if (target == QLatin1String("QtWidgets") || target.startsWith(QLatin1String("QtWidgets/")))
            return true;
        return m_widgetHeaders.contains(target);
    }

    // How a Tovan header reaches QtWidgets ("a.h → b.h → <QWidget>"), or empty when it does not.
    QString widgetChain(const QString& header)
    {
        // An iterator is used rather than value() because an empty chain is a valid cached answer,
        // "does not reach QtWidgets", and must be told apart from a header not visited yet.
        if (const auto known = m_chains.constFind(header); known != m_chains.constEnd())
            return *known;
        // The empty placeholder must be stored before the recursion: if a.h and b.h include each
        // other, the second visit to a.h finds it and returns instead of descending forever.
        m_chains.insert(header, QString()); // guards against include cycles
        QString chain;
        // Depth first in line order, stopping at the first hit, so the chain shown is the first
        // one found and not necessarily the shortest. A target that was not scanned has no
        // includes and yields an empty chain.
        for (const Include& include : m_includes.value(header)) {
            if (!include.quoted) {
                if (isWidgetHeader(include.target)) {
                    chain = header + QStringLiteral(" → <") + include.target + QLatin1Char('>');
                    break;
                }
                continue;
            }
            // The chain is assembled from the bottom up: b.h returns "b.h → <QWidget>" and a.h
            // puts "a.h → " in front of it.
            if (const QString below = widgetChain(include.target); !below.isEmpty()) {
                chain = header + QStringLiteral(" → ") + below;
                break;
            }
        }
        m_chains.insert(header, chain);
        return chain;
    }

    QString m_root;
    QSet<QString> m_widgetHeaders;
    QStringList m_files;
    QSet<QString> m_topFolders;
    QSet<QString> m_areas;
    // Keyed by path relative to the root, the same spelling quoted includes use, so an include
    // target serves directly as the key for the next step of widgetChain.
    QHash<QString, QList<Include>> m_includes;
    // Finished chains per header, shared by all models, so a header included from many places is
    // followed once.
    QHash<QString, QString> m_chains;
};

// The class headers of QtWidgets (<QWidget>, <QLabel>, …), read from the installed module.
QSet<QString> installedWidgetHeaders()
{
    QSet<QString> names;
    const QDir dir(QLibraryInfo::path(QLibraryInfo::HeadersPath) + QStringLiteral("/QtWidgets"));
    // Qt installs class headers without an extension (QWidget) beside files such as qwidget.h; the
    // dot tells them apart. If the folder does not exist the set is empty, and
    // widgetHeadersAreKnown fails rather than letting <QLabel> pass unnoticed in models.
    for (const QString& name : dir.entryList(QDir::Files))
        if (!name.contains(QLatin1Char('.')))
            names.insert(name);
    return names;
}

QString report(const QList<Violation>& violations)
{
    QStringList lines;
    // No violations give an empty string, which is what the allowed rows of rule_data expect. The
    // three-argument arg() substitutes in one pass, so a percent sign inside a file name or
    // message is not taken for a placeholder.
    for (const Violation& v : violations)
        lines.append(QStringLiteral("Tovan/%1:%2: %3").arg(v.file, QString::number(v.line), v.text));
    return lines.join(QLatin1Char('\n'));
}

QString tovanRoot()
{
    // The macro has to be a string literal, since it is joined with the relative part at compile
    // time. absolutePath() also resolves the ".." steps.
    return QDir(QStringLiteral(TOVAN_FIXTURES_DIR "/../../Tovan")).absolutePath();
}

// Writes one file, creating its folders first, and returns false unless every byte was accepted.
// The QFile closes on return, so the content is on disk before a Checker reads it.
bool plant(const QString& root, const QString& file, const QByteArray& text)
{
    const QString path = root + QLatin1Char('/') + file;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(text) == text.size();
}

} // namespace layering_test

// Because this Q_OBJECT class is defined in a .cpp file, the generated .moc has to be included at
// the end of the same file.
class LayeringTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void widgetHeadersAreKnown()
    {
        const QSet<QString> headers = layering_test::installedWidgetHeaders();
        QVERIFY(headers.contains(QStringLiteral("QWidget")));
        QVERIFY(headers.contains(QStringLiteral("QLabel")));
        // QObject belongs to QtCore. If it were in the set, every model that includes <QObject>
        // would be refused.
        QVERIFY(!headers.contains(QStringLiteral("QObject")));
    }

    // One planted file per row, next to a small legal tree; the row's include is refused or not.
    void rule_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected"); // empty: allowed

        QTest::newRow("backend reads contracts") << "backend/B.h" << QByteArray("#include \"contracts/canvas/C.h\"\n") << "";
        QTest::newRow("backend reads an area model")
            << "backend/B.h" << QByteArray("#pragma once\n#include \"canvas/model/M.h\"\n")
            << "Tovan/backend/B.h:2: includes \"canvas/model/M.h\": backend sits below canvas/model";
        QTest::newRow("foundation reads backend")
            << "foundation/F.h" << QByteArray("#include \"backend/B0.h\"\n")
            << "Tovan/foundation/F.h:1: includes \"backend/B0.h\": foundation sits below backend";
        QTest::newRow("platform reads ui-kit")
            << "platform/desktop/D.cpp" << QByteArray("#include \"ui-kit/K.h\"\n")
            << "Tovan/platform/desktop/D.cpp:1: includes \"ui-kit/K.h\": platform, contracts and ui-kit never include each other";
        QTest::newRow("contracts read platform")
            << "contracts/home/H.h" << QByteArray("#include \"platform/P.h\"\n")
            << "Tovan/contracts/home/H.h:1: includes \"platform/P.h\": platform, contracts and ui-kit never include each other";
        QTest::newRow("contracts read backend")
            << "contracts/home/H.h" << QByteArray("#include \"backend/B0.h\"\n")
            << "Tovan/contracts/home/H.h:1: includes \"backend/B0.h\": contracts include foundation only";
        QTest::newRow("contracts read other contracts")
            << "contracts/home/H.h" << QByteArray("#include \"contracts/canvas/C.h\"\n") << "";
        QTest::newRow("ui-kit reads an area view")
            << "ui-kit/K2.h" << QByteArray("#include \"canvas/view/V.h\"\n")
            << "Tovan/ui-kit/K2.h:1: includes \"canvas/view/V.h\": ui-kit sits below canvas/view";
        QTest::newRow("model reads a widget")
            << "home/model/HM.h" << QByteArray("#include <QObject>\n#include <QLabel>\n")
            << "Tovan/home/model/HM.h:2: includes <QLabel>: a model never includes QtWidgets";
        QTest::newRow("model reads the widgets module")
            << "home/model/HM.h" << QByteArray("#include <QtWidgets/QWidget>\n")
            << "Tovan/home/model/HM.h:1: includes <QtWidgets/QWidget>: a model never includes QtWidgets";
        // The include itself is legal by rank; only the chain through the planted ui-kit/K.h,
        // which includes <QWidget>, makes it a violation.
        QTest::newRow("model reaches widgets through ui-kit")
            << "home/model/HM.h" << QByteArray("#include \"ui-kit/K.h\"\n")
            << "Tovan/home/model/HM.h:1: includes \"ui-kit/K.h\": a model never reaches QtWidgets (ui-kit/K.h → <QWidget>)";
        QTest::newRow("model reads another area's model")
            << "home/model/HM.h" << QByteArray("#include \"canvas/model/M.h\"\n") << "";
        QTest::newRow("the canvas reads the mind map's model")
            << "canvas/model/M3.cpp" << QByteArray("#include \"mindmap/model/MM.h\"\n")
            << "Tovan/canvas/model/M3.cpp:1: includes \"mindmap/model/MM.h\": canvas sits below mindmap, which builds on it";
        // A view may normally read another area's model, as the "view reads another area's model"
        // row shows; here the areasBuiltOn pair forbids it.
        QTest::newRow("the canvas view reads the mind map's model")
            << "canvas/view/V3.h" << QByteArray("#include \"mindmap/model/MM.h\"\n")
            << "Tovan/canvas/view/V3.h:1: includes \"mindmap/model/MM.h\": canvas sits below mindmap, which builds on it";
        QTest::newRow("the mind map reads the canvas model")
            << "mindmap/model/MM2.h" << QByteArray("#include \"canvas/model/M.h\"\n") << "";
        QTest::newRow("model reads its view")
            << "canvas/model/M2.h" << QByteArray("#include \"canvas/view/V.h\"\n")
            << "Tovan/canvas/model/M2.h:1: includes \"canvas/view/V.h\": canvas/model sits below canvas/view";
        // ui-kit/K.h reaches <QWidget>, but chains are followed for models only, so a view may
        // include it.
        QTest::newRow("view reads another area's model")
            << "home/view/HV.h" << QByteArray("#include \"canvas/model/M.h\"\n#include \"ui-kit/K.h\"\n") << "";
        QTest::newRow("view reads another area's view")
            << "home/view/HV.h" << QByteArray("#include \"canvas/view/V.h\"\n")
            << "Tovan/home/view/HV.h:1: includes \"canvas/view/V.h\": a view never includes another area's view";
        QTest::newRow("view reads app")
            << "home/view/HV.h" << QByteArray("#include \"app/A.h\"\n")
            << "Tovan/home/view/HV.h:1: includes \"app/A.h\": home/view sits below app";
        QTest::newRow("app reads everything")
            << "app/A2.cpp" << QByteArray("#include \"canvas/view/V.h\"\n#include \"backend/B0.h\"\n") << "";
        // backend/B0.h exists in the planted tree right beside this file; the include is refused
        // for its spelling, not for a missing target.
        QTest::newRow("include relative to the folder")
            << "backend/B.cpp" << QByteArray("#include \"B0.h\"\n")
            << "Tovan/backend/B.cpp:1: includes \"B0.h\": write includes relative to Tovan/";
        QTest::newRow("area file outside model and view")
            << "canvas/Loose.h" << QByteArray("#pragma once\n")
            << "Tovan/canvas/Loose.h:1: canvas files live under canvas/model or canvas/view";
        QTest::newRow("moc include") << "app/A3.cpp" << QByteArray("#include \"A3.moc\"\n") << "";
    }

    // Qt Test calls this once per row of rule_data, each time with a fresh temporary tree. The
    // whole report is compared, so the surrounding tree must stay free of violations or every row
    // would fail.
    void rule()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        // A legal tree to include from.
        QVERIFY(layering_test::plant(root, QStringLiteral("foundation/F0.h"), "#pragma once\n#include <QString>\n"));
        QVERIFY(layering_test::plant(root, QStringLiteral("platform/P.h"), "#include \"foundation/F0.h\"\n"));
        QVERIFY(layering_test::plant(root, QStringLiteral("contracts/canvas/C.h"), "#include \"foundation/F0.h\"\n"));
        // The only planted header of the legal tree that names a widget; the row about reaching
        // widgets through ui-kit depends on it.
        QVERIFY(layering_test::plant(root, QStringLiteral("ui-kit/K.h"), "#include <QWidget>\n"));
        QVERIFY(layering_test::plant(root, QStringLiteral("backend/B0.h"), "#include \"contracts/canvas/C.h\"\n"));
        QVERIFY(layering_test::plant(root, QStringLiteral("canvas/model/M.h"), "#include \"backend/B0.h\"\n"));
        QVERIFY(layering_test::plant(root, QStringLiteral("canvas/view/V.h"), "#include \"canvas/model/M.h\"\n"));
        // Its presence is also what makes "mindmap" a known area; without it, includes of
        // mindmap/model/MM.h would be reported as not relative to Tovan/.
        QVERIFY(layering_test::plant(root, QStringLiteral("mindmap/model/MM.h"), "#include \"canvas/model/M.h\"\n"));
        QVERIFY(layering_test::plant(root, QStringLiteral("app/A.h"), "#include \"canvas/view/V.h\"\n"));
        QVERIFY(layering_test::plant(root, QStringLiteral("main.cpp"), "#include \"app/A.h\"\n"));
        QVERIFY(layering_test::plant(root, file, text));

        layering_test::Checker checker(root, layering_test::installedWidgetHeaders());
        QCOMPARE(layering_test::report(checker.violations()), expected);
    }

    void treeKeepsTheRule()
    {
        const QString root = layering_test::tovanRoot();
        // Guards against an empty pass: with a wrong root the Checker would find no files, hence
        // no violations, and the test would succeed without having examined anything.
        QVERIFY2(QFile::exists(root + QStringLiteral("/main.cpp")), qPrintable(root));
        layering_test::Checker checker(root, layering_test::installedWidgetHeaders());
        const QList<layering_test::Violation> violations = checker.violations();
        if (!violations.isEmpty())
            QFAIL(qPrintable(QStringLiteral("Includes against the layering rule:\n") + layering_test::report(violations)));
    }
};

TOVAN_TEST(LayeringTest)
#include "tst_Layering.moc"
