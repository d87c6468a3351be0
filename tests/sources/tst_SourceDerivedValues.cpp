/*
 * Checks the values derived from a source: its kind, readable title, notebook and status labels,
 * failure message, search matches and citation readiness. Item tests start from one decoded
 * fixture and overwrite just the fields they vary, while kind inference and readiness are called
 * directly with plain arguments. Each _data slot declares columns that the slot of the same name
 * fetches by name and type, and Qt Test runs the data slot first. The enums that travel as columns
 * are registered and given a printable form at the top, before the class uses them.
 */
#include "SourceFixtures.h"
#include "TestRegistry.h"

#include "contracts/sources/SourceDetail.h"
#include "contracts/sources/SourceDirectory.h"
#include "contracts/sources/SourceKind.h"

#include <QTest>

// Table columns pass through Qt's meta-type system. The macro specializes a template of the global
// namespace, so it has to stay outside every namespace.
Q_DECLARE_METATYPE(tovan::SourceKind)
Q_DECLARE_METATYPE(tovan::SourceCitationReadiness::Code)

namespace QTest {
// QCOMPARE frees the returned text with delete[], so it must be a qstrdup copy; the buffer behind
// qPrintable dies with its temporary at the end of the statement.
template <> inline char* toString(const tovan::SourceKind& kind)
{
    return qstrdup(qPrintable(tovan::sourceKind::rawValue(kind)));
}
template <> inline char* toString(const tovan::SourceCitationReadiness::Code& code)
{
    return qstrdup(qPrintable(tovan::SourceCitationReadiness::rawValue(code)));
}
} // namespace QTest

namespace sourcederivedvaluestest {
using namespace tovan;

// Decodes the fixture anew on each call, so a test may change its item freely without touching
// another row.
SourceDirectoryItem baseItem() { return SourceDirectoryItem::decode(JsonValueRef::parse(test::sourcefixtures::item())); }

SourceNotebookSummary notebookTitled(const QString& title)
{
    // The random id keeps several notebooks of one item distinct; fields other than id and title
    // stay at their defaults.
    SourceNotebookSummary n;
    n.id = QUuid::createUuid();
    n.title = title;
    return n;
}
} // namespace sourcederivedvaluestest

class SourceDerivedValuesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Compares by index, so the order of allCases is pinned along with the texts: entry 0 must be
    // pdf in all the lists. The fromRaw check proves that it reverses rawValue for each kind.
    void kindTable()
    {
        using namespace tovan;
        // A failed QCOMPARE returns from the test, so the loop below can't index past the six
        // entries of each list.
        QCOMPARE(sourceKind::allCases.size(), size_t(6));
        const QStringList raw{"pdf", "powerpoint", "website", "youtube", "markdown", "text"};
        const QStringList names{"PDF", "PowerPoint", "Website", "YouTube", "Markdown", "Text"};
        const QStringList symbols{"doc.richtext", "rectangle.on.rectangle.angled", "globe", "play.rectangle",
                                  "chevron.left.forwardslash.chevron.right", "doc.plaintext"};
        for (size_t i = 0; i < sourceKind::allCases.size(); ++i) {
            const SourceKind kind = sourceKind::allCases[i];
            QCOMPARE(sourceKind::rawValue(kind), raw.at(int(i)));
            QCOMPARE(sourceKind::displayName(kind), names.at(int(i)));
            QCOMPARE(sourceKind::symbolName(kind), symbols.at(int(i)));
            QCOMPARE(sourceKind::fromRaw(raw.at(int(i))), std::optional<SourceKind>(kind));
        }
        // The lookup is exact: other letter case or empty text gives nullopt, not a fallback kind
        // such as text.
        QCOMPARE(sourceKind::fromRaw("PDF"), std::nullopt);
        QCOMPARE(sourceKind::fromRaw(""), std::nullopt);
    }

    // The rows fix a precedence. A marker in the path wins over mime and title, and youtube wins
    // over web. After that a pdf or PowerPoint sign, from mime or title, beats a markdown one, and
    // text is what remains when nothing matches.
    void infer_data()
    {
        using tovan::SourceKind;
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<SourceKind>("expected");
        QTest::newRow("path marker in capitals") << "text/plain" << "ws/ABC-YouTube-clip" << "" << SourceKind::youtube;
        QTest::newRow("both path markers") << "" << "ws/a-web-b-youtube" << "" << SourceKind::youtube;
        QTest::newRow("web marker beats pdf") << "application/pdf" << "ws/x-web-page" << "a.pdf" << SourceKind::website;
        // The mime is cut at the semicolon and compared without regard to case: "APPLICATION/PDF;
        // charset=utf-8" counts as application/pdf.
        QTest::newRow("pdf with parameters") << "APPLICATION/PDF; charset=utf-8" << "" << "" << SourceKind::pdf;
        QTest::newRow("only the first piece") << "text/plain; name=report.pdf" << "" << "Notes" << SourceKind::text;
        // Empty pieces are skipped when the mime is split, so the first piece of
        // ";application/pdf" is application/pdf, not an empty string.
        QTest::newRow("leading semicolon") << ";application/pdf" << "" << "" << SourceKind::pdf;
        // Splitting ";;" leaves no piece at all; inference has to cope with that and go on to the
        // title, as it does for an empty mime.
        QTest::newRow("only semicolons, pptx title") << ";;" << "" << "Deck.PPTX" << SourceKind::powerpoint;
        QTest::newRow("empty mime, pptx title") << "" << "" << "Deck.PPTX" << SourceKind::powerpoint;
        // Kinds are tried in turn, each against mime and title together. The pdf title is
        // therefore found before the markdown mime is considered.
        QTest::newRow("markdown mime, pdf title") << "text/markdown" << "" << "report.pdf" << SourceKind::pdf;
        QTest::newRow("powerpoint mime, md title") << "application/vnd.ms-powerpoint" << "" << "notes.md"
                                                   << SourceKind::powerpoint;
        QTest::newRow("presentationml") << "application/vnd.openxmlformats-officedocument.presentationml.presentation"
                                        << "" << "" << SourceKind::powerpoint;
        QTest::newRow("ppt title") << "" << "" << "old.ppt" << SourceKind::powerpoint;
        QTest::newRow("x-markdown") << "text/x-markdown" << "" << "" << SourceKind::markdown;
        QTest::newRow(".markdown suffix does not count") << "text/plain" << "" << "notes.markdown" << SourceKind::text;
        QTest::newRow("md title") << "text/plain" << "" << "notes.MD" << SourceKind::markdown;
        QTest::newRow("suffix of the whole title") << "text/plain" << "" << "archive.md.txt" << SourceKind::text;
        QTest::newRow("all empty") << "" << "" << "" << SourceKind::text;
        QTest::newRow("image") << "image/png" << "" << "scan.png" << SourceKind::text;
        // The path is searched for its markers only; a file extension in it says nothing about the
        // kind.
        QTest::newRow("path holds pdf only") << "" << "ws/file.pdf" << "x" << SourceKind::text;
    }
    void infer()
    {
        QFETCH(QString, mime);
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(tovan::SourceKind, expected);
        QCOMPARE(tovan::sourceKind::infer(mime, path, title), expected);
    }

    // The extension goes first, then underscores and hyphens become spaces, runs of whitespace
    // shrink to one space and the ends are trimmed. The order matters: "  _draft_.md" has to lose
    // .md and turn its underscores into spaces before trimming can leave "draft".
    void readableTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        // Without .pdf this is "lecture_notes--week-3"; the two hyphens become two spaces, which
        // then collapse into one.
        QTest::newRow("separators") << "lecture_notes--week-3.pdf" << "lecture notes week 3";
        QTest::newRow("only the last extension") << "notes.tar.gz" << "notes.tar";
        QTest::newRow("digits count") << "release 2.1" << "release 2";
        // Text after the last dot counts as an extension only if it holds no space. Here it is
        // "final version", so nothing is cut.
        QTest::newRow("dot before a space stays") << "photo.final version" << "photo.final version";
        QTest::newRow("only an extension") << ".env" << "";
        QTest::newRow("space runs") << "a   b \t c" << "a b c";
        QTest::newRow("unicode space") << QString::fromUtf8("a\u00a0\u2003b.txt") << "a b";
        QTest::newRow("trimmed") << "  _draft_.md" << "draft";
        // The trailing space belongs to the text after the dot, so "md " is no extension. The
        // later steps still run and give "draft .md".
        QTest::newRow("trailing space keeps the extension") << "_draft_.md " << "draft .md";
    }
    void readableTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        auto item = sourcederivedvaluestest::baseItem();
        item.title = title;
        QCOMPARE(item.readableTitle(), expected);
    }

    // At most two titles are spelled out and the rest become a count: five titles give 5 - 2 =
    // "+3". An empty list gives a fixed text instead of an empty one.
    void notebookSummary_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QStringList{} << "Workspace only";
        QTest::newRow("one") << QStringList{"Biology"} << "Biology";
        QTest::newRow("two") << QStringList{"Biology", "Chemistry"} << "Biology, Chemistry";
        QTest::newRow("three") << QStringList{"Biology", "Chemistry", "Physics"} << "Biology, Chemistry +1";
        QTest::newRow("five") << QStringList{"Biology", "Chemistry", "a", "b", "c"} << "Biology, Chemistry +3";
    }
    void notebookSummary()
    {
        QFETCH(QStringList, titles);
        QFETCH(QString, expected);
        auto item = sourcederivedvaluestest::baseItem();
        // Notebooks that come with the fixture would otherwise be counted in the summary.
        item.notebooks.clear();
        for (const QString& t : titles)
            item.notebooks.append(sourcederivedvaluestest::notebookTitled(t));
        QCOMPARE(item.notebookSummary(), expected);
    }

    // The upload status is looked at first. While it is uploading or failed, the processing stage
    // has no say, even at ready; once uploaded, the stage alone picks the label.
    void statusLabel_data()
    {
        using namespace tovan;
        QTest::addColumn<int>("ingestion");
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("expected");
        QTest::newRow("uploading wins") << int(SourceIngestionStatus::uploading) << int(SourceProcessingStage::ready)
                                        << "Uploading";
        QTest::newRow("failed upload") << int(SourceIngestionStatus::failed) << int(SourceProcessingStage::ready) << "Failed";
        const QStringList labels{"Queued", "Chunking", "Extracting", "Embedding", "Ready", "Failed"};
        // The index doubles as the numeric value of the stage, so the labels must follow the order
        // of the enum: 0 is Queued, 5 is Failed. Reordering SourceProcessingStage breaks these
        // rows.
        for (int s = 0; s < labels.size(); ++s)
            QTest::addRow("uploaded %s", qPrintable(labels.at(s)))
                << int(SourceIngestionStatus::uploaded) << s << labels.at(s);
    }
    void statusLabel()
    {
        QFETCH(int, ingestion);
        QFETCH(int, stage);
        QFETCH(QString, expected);
        auto item = sourcederivedvaluestest::baseItem();
        item.ingestion.status = tovan::SourceIngestionStatus(ingestion);
        item.processing.stage = tovan::SourceProcessingStage(stage);
        item.extractionStatus = tovan::SourceExtractionStatus::failed; // never consulted
        QCOMPARE(item.statusLabel(), expected);
    }

    // Errors are added from the weakest to the strongest without removing earlier ones, so each
    // check shows that the new one outranks those already present: parse over chunk, processing
    // over both, upload over all.
    void failureMessage()
    {
        auto item = sourcederivedvaluestest::baseItem();
        QCOMPARE(item.failureMessage(), std::nullopt);
        item.chunkError = "chunk";
        QCOMPARE(item.failureMessage(), std::optional<QString>("chunk"));
        item.parseError = "parse";
        QCOMPARE(item.failureMessage(), std::optional<QString>("parse"));
        item.embeddingError = "embed";
        // Set together with the embedding error, so the check that follows also proves that
        // processing wins over embedding.
        item.processing.error = "processing";
        QCOMPARE(item.failureMessage(), std::optional<QString>("processing"));
        item.ingestion.error = "upload";
        QCOMPARE(item.failureMessage(), std::optional<QString>("upload"));
        // Presence, not emptiness, decides.
        item.ingestion.error = QString("");
        // The empty upload text still hides the processing error set earlier, so a caller can get
        // a message that is present but empty.
        QCOMPARE(item.failureMessage(), std::optional<QString>(""));
    }

    // A trimmed query is looked for in the stored title, the kind's display name and the notebook
    // titles, ignoring case, accents and character width. A blank query matches every item.
    void matches_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("expected");
        QTest::newRow("blank query") << "x" << "   " << true;
        QTest::newRow("kind display name") << "Notes" << "pdf" << true; // mime application/pdf too
        QTest::newRow("diacritics") << QString::fromUtf8("R\u00e9sum\u00e9") << "resume" << true;
        QTest::newRow("case") << "Biology Lecture" << "LECTURE" << true;
        // The query spells "Notes" in full-width letters, which must be folded to their ordinary
        // forms before comparing.
        QTest::newRow("width") << "Notes" << QString::fromUtf8("\uff2e\uff4f\uff54\uff45\uff53") << true;
        QTest::newRow("notebook title") << "x" << "Biology" << true;
        QTest::newRow("query trimmed") << "Cells" << "  cells \n" << true;
        QTest::newRow("storage path is not searched") << "x" << "ws/abc" << false;
        // The stored title keeps its underscore, so a query with a space misses it even though
        // readableTitle() would show that space.
        QTest::newRow("readable title is not searched") << "lecture_notes" << "lecture notes" << false;
        QTest::newRow("status label is not searched") << "x" << "Embedding" << false;
    }
    void matches()
    {
        QFETCH(QString, title);
        QFETCH(QString, query);
        QFETCH(bool, expected);
        auto item = sourcederivedvaluestest::baseItem();
        item.title = title;
        QCOMPARE(item.matches(query), expected);
    }

    // kind() is worked out from the current fields at each call rather than fixed when decoding: a
    // new path turns the same item from pdf into youtube.
    void kindOfItem()
    {
        auto item = sourcederivedvaluestest::baseItem();
        QCOMPARE(item.kind(), tovan::SourceKind::pdf);
        item.storagePath = "ws/1-youtube-abc";
        QCOMPARE(item.kind(), tovan::SourceKind::youtube);
    }

    // A digit at the start of a row name gives the place of the rule in the order tried; the first
    // that applies decides. Kind comes first, then chunk errors, embedding errors, both steps
    // ready, and indexing as the remainder.
    void readiness_data()
    {
        using namespace tovan;
        using Code = SourceCitationReadiness::Code;
        QTest::addColumn<SourceKind>("kind");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<std::optional<QString>>("chunkError");
        QTest::addColumn<int>("embedding");
        QTest::addColumn<std::optional<QString>>("embeddingError");
        QTest::addColumn<Code>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("retryable");
        // Cast to both status enums in readiness(), so the chunking and embedding enums must each
        // keep these three values.
        const int pending = 0, ready = 1, error = 2;
        // A row value must have exactly the type of its column, so an absent error is a typed
        // empty optional; a bare std::nullopt would not fit.
        const std::optional<QString> none;
        const QString notSearchable = "This source is not searchable";
        const QString failed = "Citation indexing failed";
        QTest::newRow("1 powerpoint") << SourceKind::powerpoint << ready << none << ready << none << Code::unsupported
                                      << notSearchable
                                      << "Claim-level citations currently require a text-searchable PDF." << false;
        // The word is found in any case, while the message shown is the original text, trimmed but
        // with its capitals kept.
        QTest::newRow("2 scanned, any case, trimmed")
            << SourceKind::pdf << error << std::optional<QString>("  Looks SCANNED to us \n") << pending << none
            << Code::notSearchable << notSearchable << "Looks SCANNED to us" << false;
        QTest::newRow("2 password-protected") << SourceKind::pdf << error << std::optional<QString>("password-protected file")
                                              << ready << none << Code::notSearchable << notSearchable
                                              << "password-protected file" << false;
        QTest::newRow("3 image only with a blank") << SourceKind::pdf << error << std::optional<QString>("image only")
                                                   << pending << none << Code::failed << failed << "image only" << true;
        // A chunk error is trimmed before use, so whitespace alone counts as no error text and the
        // standard sentence takes its place.
        QTest::newRow("3 blank chunk error") << SourceKind::pdf << error << std::optional<QString>(" \n\t ") << pending
                                             << none << Code::failed << failed
                                             << "This PDF could not be indexed for citations." << true;
        QTest::newRow("3 absent chunk error") << SourceKind::pdf << error << none << pending << none << Code::failed
                                              << failed << "This PDF could not be indexed for citations." << true;
        QTest::newRow("chunk error before embedding error")
            << SourceKind::pdf << error << std::optional<QString>("boom") << error << std::optional<QString>("embed")
            << Code::failed << failed << "boom" << true;
        QTest::newRow("4 empty embedding error") << SourceKind::pdf << ready << none << error << std::optional<QString>("")
                                                 << Code::failed << failed
                                                 << "The source passages could not be prepared for search." << true;
        // Embedding errors are not trimmed, unlike chunk errors: "" falls back to the standard
        // sentence, but a single blank is shown as it is.
        QTest::newRow("4 one blank kept") << SourceKind::pdf << ready << none << error << std::optional<QString>(" ")
                                          << Code::failed << failed << " " << true;
        QTest::newRow("5 ready") << SourceKind::pdf << ready << none << ready << none << Code::ready << "Source ready"
                                 << "This source is ready for grounded answers." << false;
        const QString indexingMessage =
            "Tovan is preparing searchable passages. You can keep working and retry this answer shortly.";
        QTest::newRow("6 embedding pending") << SourceKind::pdf << ready << none << pending << none << Code::indexing
                                             << QString::fromUtf8("Indexing source\u2026") << indexingMessage << false;
        // Ready needs both steps. A finished embedding does not make up for pending chunking.
        QTest::newRow("6 chunking pending") << SourceKind::pdf << pending << none << ready << none << Code::indexing
                                            << QString::fromUtf8("Indexing source\u2026") << indexingMessage << false;
    }
    void readiness()
    {
        using namespace tovan;
        QFETCH(SourceKind, kind);
        QFETCH(int, chunk);
        QFETCH(std::optional<QString>, chunkError);
        QFETCH(int, embedding);
        QFETCH(std::optional<QString>, embeddingError);
        QFETCH(SourceCitationReadiness::Code, code);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, retryable);
        const auto r = SourceCitationReadiness::derive(kind, SourceChunkingStatus(chunk), chunkError,
                                                       SourceEmbeddingStatus(embedding), embeddingError);
        QCOMPARE(r.code, code);
        QCOMPARE(r.title, title);
        QCOMPARE(r.message, message);
        QCOMPARE(r.retryable, retryable);
    }
};

// Q_OBJECT stands in a class defined in a .cpp file, so the moc output has to be included below,
// once the class is complete.
TOVAN_TEST(SourceDerivedValuesTest)
#include "tst_SourceDerivedValues.moc"
