/*
 * Supplies JSON bodies for sources and what hangs on them, as bytes ready to be parsed or edited
 * by a test. The small bodies are literals passed through jq(); the larger ones parse item() and
 * set it into an outer object, so a change to item() shows up in the snapshot, detail and envelope
 * bodies too. The bodies refer to one another by fixed ids, which are written out again inside the
 * literals.
 */
#pragma once

#include "TestJson.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// Valid source bodies, each edited once per test row.
namespace tovan::test::sourcefixtures {

// A file of tests/fixtures ("exports/plain.zip"), as other tools write it.
inline QByteArray fixtureFile(const char* path)
{
    // The path is relative to the fixtures directory, without a leading slash. A file that cannot
    // be opened gives an empty array, just as an empty file does, so a wrong path shows up only in
    // what the test does with the bytes.
    QFile file(QStringLiteral(TOVAN_FIXTURES_DIR "/") + QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// These ids are repeated by hand in the literals below, so changing one here means changing it
// there as well, or the bodies stop referring to the same things.
inline constexpr const char* workspaceID = "AAAAAAAA-0000-4000-8000-000000000001";
inline constexpr const char* sourceID = "BBBBBBBB-0000-4000-8000-000000000002";
inline constexpr const char* notebookID = "CCCCCCCC-0000-4000-8000-000000000003";
inline constexpr const char* annotationID = "DDDDDDDD-0000-4000-8000-000000000004";
inline constexpr const char* questionID = "EEEEEEEE-0000-4000-8000-000000000005";

inline QByteArray notebook(const char* title = "Biology", const char* id = notebookID)
{
    // The inner edit sets the id and the outer one the title. With the defaults this describes the
    // same notebook that item() lists.
    return edited(edited(jq("{'id':'','title':'','updatedAt':'2026-03-01T10:00:00Z'}"), "id", id), "title", title);
}

// A source caught midway: the upload is complete and the text is extracted and cut into 12 chunks,
// but only 3 are embedded, which is why the embedding is still pending and the stage is embedding.
// The times follow that course, from creation at 09:30 to the last processing update at 09:40.
inline QByteArray item()
{
    return jq("{'id':'BBBBBBBB-0000-4000-8000-000000000002','title':'lecture_notes--week-3.pdf',"
              "'notebooks':[{'id':'CCCCCCCC-0000-4000-8000-000000000003','title':'Biology','updatedAt':'2026-03-01T10:00:00Z'}],"
              "'storagePath':'ws/abc/lecture.pdf','mimeType':'application/pdf','questionCount':4,"
              "'createdAt':'2026-02-01T09:30:00Z','extractionStatus':'ready','parseError':null,"
              "'chunkStatus':'ready','chunkCount':12,'embeddingStatus':'pending','embeddedChunkCount':3,"
              "'ingestion':{'status':'uploaded','kind':'file','fingerprint':'f1','byteCount':2048,"
              "'updatedAt':'2026-02-01T09:31:00Z','completedAt':'2026-02-01T09:32:00Z'},"
              "'processing':{'stage':'embedding','updatedAt':'2026-02-01T09:40:00Z','startedAt':'2026-02-01T09:33:00Z'}}");
}

inline QByteArray snapshot()
{
    return jq("{'schemaVersion':1,'contractVersion':'source-ingestion-v1',"
              "'workspaceId':'AAAAAAAA-0000-4000-8000-000000000001','workspaceName':'Cells',"
              "'notebooks':[],'sources':[]}");
}

inline QByteArray snapshotWithItem()
{
    QJsonObject o = object(snapshot());
    // Replaces the empty list from snapshot(), so the result holds exactly one source.
    o["sources"] = QJsonArray{object(item())};
    return compactJson(o);
}

inline QByteArray detail()
{
    QJsonObject o = object(jq("{'schemaVersion':1,'contractVersion':'source-ingestion-v1',"
                              "'extraction':{'sourceId':'BBBBBBBB-0000-4000-8000-000000000002','sourceTitle':'Lecture',"
                              "'generatedBy':'outline-v2','chapters':[{'id':'11111111-0000-4000-8000-000000000001',"
                              "'level':'chapter','title':'Cells','description':'d','summary':'s','topics':[{"
                              "'id':'22222222-0000-4000-8000-000000000002','title':'Membranes','dependsOn':'Cells',"
                              "'pages':'3-5','principles':[{'id':'33333333-0000-4000-8000-000000000003',"
                              "'title':'Lipids','detail':'Bilayer'}]}]}]},"
                              "'notebooksUsingSource':[],'workspaceNotebooks':[],"
                              "'linkedNotebookIds':['CCCCCCCC-0000-4000-8000-000000000003'],'sourceLinksAvailable':true}"));
    // Added after parsing so that the source is the very one item() gives; its id matches the
    // sourceId inside the extraction.
    o["source"] = object(item());
    return compactJson(o);
}

inline QByteArray annotation()
{
    // The offsets fit the selected text: 22 - 10 = 12, the length of "mitochondria", so the end
    // offset is exclusive. Both page numbers are 2; a test that edits one leaves them in
    // disagreement.
    return jq("{'id':'DDDDDDDD-0000-4000-8000-000000000004','sourceId':'BBBBBBBB-0000-4000-8000-000000000002',"
              "'pageNumber':2,'selectedText':'mitochondria','color':'yellow','comment':'key',"
              "'createdAt':'2026-03-02T08:00:00Z','locator':{'pageNumber':2,'startOffset':10,'endOffset':22}}");
}

inline QByteArray questionAnchor()
{
    // The locator has a page and no offsets, unlike the one in annotation(), whose id this anchor
    // points to.
    return jq("{'questionId':'EEEEEEEE-0000-4000-8000-000000000005','notebookId':'CCCCCCCC-0000-4000-8000-000000000003',"
              "'sourceId':'BBBBBBBB-0000-4000-8000-000000000002','questionText':'Why?','quoteText':'because',"
              "'locator':{'pageNumber':1},'annotationId':'DDDDDDDD-0000-4000-8000-000000000004','answerStatus':'ready'}");
}

inline QByteArray citation()
{
    // Shares its question, notebook and source ids with questionAnchor(); the section label agrees
    // with page 3.
    return jq("{'id':'FFFFFFFF-0000-4000-8000-000000000006','questionId':'EEEEEEEE-0000-4000-8000-000000000005',"
              "'notebookId':'CCCCCCCC-0000-4000-8000-000000000003','questionText':'Why?','claimMarkdown':'**c**',"
              "'chunkId':'99999999-0000-4000-8000-000000000009','sourceId':'BBBBBBBB-0000-4000-8000-000000000002',"
              "'sourceTitle':'Lecture','pageNumber':3,'sectionLabel':'Page 3','quoteText':'q'}");
}

inline QByteArray content()
{
    return jq("{'schemaVersion':1,'contractVersion':'source-ingestion-v1','sourceId':'BBBBBBBB-0000-4000-8000-000000000002',"
              "'title':'Lecture','storagePath':'ws/abc/lecture.pdf','mimeType':'application/pdf',"
              "'sections':[{'label':'Page 1','text':'Hello'}],'notice':'Scanned','originalUrl':'https://example.com/a'}");
}

inline QByteArray envelope()
{
    QJsonObject o{{"schemaVersion", 1}, {"contractVersion", "source-ingestion-v1"}};
    o["source"] = object(item());
    return compactJson(o);
}

inline QByteArray processing()
{
    // The extraction is ready while the citation state reports a source that is not searchable and
    // not retryable, so the two parts can be told apart.
    return jq("{'schemaVersion':1,'contractVersion':'source-ingestion-v1','sourceId':'BBBBBBBB-0000-4000-8000-000000000002',"
              "'extractionReady':true,'citationState':{'code':'not_searchable','title':'t','message':'m','retryable':false}}");
}

} // namespace tovan::test::sourcefixtures
