/*
 * Supplies one fixed projection reply as bytes, written as a single-quoted literal that goes
 * through jq. Its records refer to each other by id: the notebook names the workspace, and the
 * questions and the topic name the notebook. Nothing is computed, so an edit to one record must be
 * carried by hand to the ids and counts that go with it.
 */
#pragma once

#include "TestJson.h"

namespace tovan::test {

// A whole workspace projection envelope: one notebook with two questions, a linked source and a
// topic, and one deleted workspace-level source.
inline QByteArray projectionEnvelopeJson()
{
    // Near-duplicates in the data tell apart what a reader took from where. The source ending in 1
    // stands both in the notebook, with a deletedAt, and in the workspace's list, without one;
    // sourceCount 2 counts it once. The metrics say dueCardCount 1 and unresolvedCount 1, the
    // notebook dueCount 5 and unresolvedCount 0. The first question has an explicit null
    // answerText, the second has no such key, so both forms of a missing answer are covered. The
    // second question's updatedAt, 4 January, is later than its notebook's, 3 January.
    return jq("{'schemaVersion':1,'contractVersion':'workspace-projection-v1','projection':{"
              "'workspace':{'id':'aaaaaaaa-0000-4000-8000-000000000001','name':'Biology','gradientIndex':4,"
              "'createdAt':'2025-01-01T00:00:00Z','updatedAt':'2025-01-05T00:00:00Z'},"
              "'metrics':{'notebookCount':1,'sourceCount':2,'questionCount':2,'noteCount':1,'cardCount':1,"
              "'dueCardCount':1,'unresolvedCount':1,'topicCount':1,'attentionConceptCount':0,"
              "'lastActivityAt':'2025-01-06T10:00:00Z'},"
              "'notebooks':[{'id':'bbbbbbbb-0000-4000-8000-000000000001','workspaceID':'aaaaaaaa-0000-4000-8000-000000000001',"
              "'title':'Cells','createdAt':'2025-01-02T00:00:00Z','updatedAt':'2025-01-03T00:00:00Z',"
              "'lastActiveAt':'2025-01-06T10:00:00Z','unresolvedCount':0,'dueCount':5,"
              "'questions':[{'id':'cccccccc-0000-4000-8000-000000000001','canvasID':'bbbbbbbb-0000-4000-8000-000000000001',"
              "'text':'What is a cell?','answerText':null,'answerStatus':'pending','savedAsFlashcard':false,"
              "'savedAsNote':false,'createdAt':'2025-01-02T00:00:00Z','updatedAt':'2025-01-02T00:00:00Z'},"
              "{'id':'cccccccc-0000-4000-8000-000000000002','canvasID':'bbbbbbbb-0000-4000-8000-000000000001',"
              "'text':'Why membranes?','answerStatus':'streaming','savedAsFlashcard':true,"
              "'savedAsNote':true,'createdAt':'2025-01-02T00:00:00Z','updatedAt':'2025-01-04T00:00:00Z'}],"
              "'sources':[{'id':'dddddddd-0000-4000-8000-000000000001','workspaceID':'aaaaaaaa-0000-4000-8000-000000000001',"
              "'title':'Paper','mimeType':'application/pdf','chunkStatus':'ready','embeddingStatus':'ready',"
              "'createdAt':'2025-01-01T00:00:00Z','deletedAt':'2025-01-04T00:00:00Z'}],"
              "'noteCount':1,'cardCount':1,"
              "'topics':[{'id':'eeeeeeee-0000-4000-8000-000000000001','canvasID':'bbbbbbbb-0000-4000-8000-000000000001',"
              "'title':'Membranes','status':'uncertain','reason':'Asked twice'}]}],"
              "'sources':[{'id':'dddddddd-0000-4000-8000-000000000002','workspaceID':'aaaaaaaa-0000-4000-8000-000000000001',"
              "'title':'Notes','mimeType':'text/markdown','chunkStatus':'pending','embeddingStatus':'error',"
              "'createdAt':'2025-01-01T00:00:00Z','deletedAt':'2025-01-04T00:00:00Z'},"
              "{'id':'dddddddd-0000-4000-8000-000000000001','workspaceID':'aaaaaaaa-0000-4000-8000-000000000001',"
              "'title':'Paper','mimeType':'application/pdf','chunkStatus':'ready','embeddingStatus':'ready',"
              "'createdAt':'2025-01-01T00:00:00Z'}],"
              "'fetchedAt':'2025-01-06T11:00:00Z'}}");
}

} // namespace tovan::test
