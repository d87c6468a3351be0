/*
 * Builds complete source details from small helpers, one for each level of the learning map:
 * principles go into topics, topics into chapters, chapters into the extraction. The ids are made
 * from a group and a number, so they are the same on every run and a test can work out the one it
 * needs. readyPDF makes the full sample; processing strips it back to an unfinished one, and
 * processingFailed starts from that. A change to readyPDF therefore reaches the other two wherever
 * they don't overwrite it.
 */
#pragma once

#include "contracts/sources/SourceDetail.h"

#include <QDateTime>

// Source details built in code, for the detail screen's tests and pictures: a ready PDF with a
// learning map, edited by each case.
namespace tovan::test::sourcedetailsamples {

// The group keeps kinds of object apart: 1 source, 2 chapter, 3 topic, 4 principle, 5 notebook.
// Objects of one kind need different n, or they share an id.
inline QUuid numbered(int group, int n)
{
    // Both numbers are zero-padded decimals, so numbered(5, 1) is
    // 00000005-0000-4000-8000-000000000001. A group of more than 8 digits or an n of more than 12
    // breaks the UUID form, and fromString then gives a null id.
    return QUuid::fromString(QStringLiteral("%1-0000-4000-8000-%2")
                                 .arg(group, 8, 10, QLatin1Char('0'))
                                 .arg(n, 12, 10, QLatin1Char('0')));
}

inline const QUuid sourceID = numbered(1, 1);

inline SourcePrinciple principle(int n, const QString& title, const QString& detail)
{
    return SourcePrinciple{numbered(4, n), title, detail};
}

// The dependency is given as a title, not an id, so renaming a topic or chapter means changing the
// topics that name it. Without one, dependsOn stays nullopt.
inline SourceTopic topic(int n, const QString& title, std::optional<QString> dependsOn = std::nullopt,
                         const QString& pages = QStringLiteral("pp. 3–5"), QList<SourcePrinciple> principles = {})
{
    return SourceTopic{numbered(3, n), title, std::move(dependsOn), pages, std::move(principles)};
}

inline SourceChapter chapter(int n, const QString& title, const QString& description, QList<SourceTopic> topics)
{
    return SourceChapter{numbered(2, n), QStringLiteral("chapter"), title, description, QString(), std::move(topics)};
}

inline SourceNotebookSummary notebook(int n, const QString& title)
{
    // The date is the same for every notebook, so sorting by it alone can't tell them apart.
    return SourceNotebookSummary{numbered(5, n), title, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC)};
}

// A ready PDF, uploaded and processed, with three chapters of topics and two workspace notebooks
// of which the first is linked.
inline SourceDetail readyPDF()
{
    SourceDetail d;
    d.contractVersion = QStringLiteral("source-ingestion-v1");
    // A reference, so the lines below fill d.source in place.
    SourceDirectoryItem& s = d.source;
    s.id = sourceID;
    // Differs from the extraction's sourceTitle, so a test can tell which of the two titles is
    // shown.
    s.title = QStringLiteral("cell_biology--lecture-3.pdf");
    s.storagePath = QStringLiteral("ws/abc/cell-biology.pdf");
    s.mimeType = QStringLiteral("application/pdf");
    s.createdAt = QDateTime(QDate(2026, 2, 1), QTime(9, 30), Qt::UTC);
    s.extractionStatus = SourceExtractionStatus::ready;
    s.chunkStatus = SourceChunkingStatus::ready;
    s.chunkCount = 42;
    s.embeddingStatus = SourceEmbeddingStatus::ready;
    // Equal to chunkCount: 42 of 42 chunks are embedded, in keeping with the ready status.
    s.embeddedChunkCount = 42;
    s.ingestion.status = SourceIngestionStatus::uploaded;
    s.ingestion.updatedAt = s.createdAt;
    s.processing.stage = SourceProcessingStage::ready;
    s.processing.updatedAt = s.createdAt;
    SourceExtraction e;
    e.sourceID = sourceID;
    e.sourceTitle = QStringLiteral("Cell biology");
    e.generatedBy = QStringLiteral("outline-v2");
    // The topics cover different cases: the first has three principles and no dependency, the
    // other four have a dependency and no principles. Numbers run on across chapters, as topic ids
    // don't include the chapter.
    e.chapters = {
        chapter(1, QStringLiteral("Cells and membranes"), QStringLiteral("What a cell is and what keeps it together"),
                {topic(1, QStringLiteral("The lipid bilayer"), std::nullopt, QStringLiteral("pp. 1–4"),
                       {principle(1, QStringLiteral("Lipids have two ends"),
                                  QStringLiteral("One end mixes with water, the other avoids it.")),
                        principle(2, QStringLiteral("The ends sort themselves"),
                                  QStringLiteral("In water the tails hide inside and a double layer forms.")),
                        principle(3, QStringLiteral("The layer is a barrier"),
                                  QStringLiteral("Charged and large molecules cannot pass without help."))}),
                 topic(2, QStringLiteral("Membrane proteins"), QStringLiteral("The lipid bilayer"), QStringLiteral("pp. 5–9"))}),
        chapter(2, QStringLiteral("Transport"), QStringLiteral("How things get in and out"),
                {topic(3, QStringLiteral("Diffusion"), QStringLiteral("The lipid bilayer"), QStringLiteral("pp. 10–12"))}),
        chapter(3, QStringLiteral("Energy"), QStringLiteral("Where the cell's energy comes from"),
                {topic(4, QStringLiteral("Mitochondria"), QStringLiteral("Transport"), QStringLiteral("pp. 13–20")),
                 topic(5, QStringLiteral("ATP"), QStringLiteral("Mitochondria"), QStringLiteral("p. 21"))}),
    };
    d.extraction = e;
    d.workspaceNotebooks = {notebook(1, QStringLiteral("Biology 101")), notebook(2, QStringLiteral("Exam revision"))};
    // The id of the first notebook above, made again from the same group and number; the second
    // stays unlinked.
    d.linkedNotebookIDs = {numbered(5, 1)};
    d.sourceLinksAvailable = true;
    return d;
}

// The same source before its learning map exists: `stage` of processing, no extraction.
inline SourceDetail processing(SourceProcessingStage stage = SourceProcessingStage::chunking)
{
    // Whatever isn't overwritten stays as in readyPDF: the upload is still marked uploaded, the
    // notebooks and link remain, and chunkCount is still 42, so progress reads 0 of 42 embedded.
    SourceDetail d = readyPDF();
    d.extraction.reset();
    d.source.extractionStatus = SourceExtractionStatus::pending;
    d.source.chunkStatus = SourceChunkingStatus::pending;
    d.source.embeddingStatus = SourceEmbeddingStatus::pending;
    d.source.embeddedChunkCount = 0;
    d.source.processing.stage = stage;
    return d;
}

// Processing failed after an upload that went through (so a re-parse is offered).
inline SourceDetail processingFailed(std::optional<QString> message = QStringLiteral("The PDF has no text layer."))
{
    // Chunking and embedding stay pending from processing; only the stage and the extraction say
    // failed. Passing nullopt as the message gives a failure without an error text.
    SourceDetail d = processing(SourceProcessingStage::failed);
    d.source.extractionStatus = SourceExtractionStatus::failed;
    d.source.processing.error = std::move(message);
    return d;
}

} // namespace tovan::test::sourcedetailsamples
