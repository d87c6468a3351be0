/*
 * Builds the JSON of a home dashboard, bare or nested in a versioned envelope, from fixed text, so
 * each call gives the same bytes. The envelope takes its dashboard from the bare builder, so a
 * change to that data shows in both.
 */
#pragma once

#include "TestJson.h"

namespace tovan::test {

inline QByteArray homeDashboardJson()
{
    // Optional fields come in several shapes: History has no focus, the first saved item has no
    // workspaceID or notebookID, and the second has a null notebookID. The stats agree with the
    // workspaces' own counts (5 + 0 questions, 4 + 0 sources), not with the length of the
    // questions list, which holds one.
    return jq("{'userName':'Ada','today':'Monday','greeting':'Good morning','activityInsight':'Busy week',"
              "'workspaces':[{'id':'aaaaaaaa-0000-4000-8000-000000000001','name':'Biology','gradientIndex':2,"
              "'focus':'Cells','lastActivityAt':'2025-01-06T10:00:00Z','notebookCount':3,'sourceCount':4,'questionCount':5},"
              "{'id':'aaaaaaaa-0000-4000-8000-000000000002','name':'History','gradientIndex':0,"
              "'lastActivityAt':'2025-01-07T10:00:00Z','notebookCount':0,'sourceCount':0,'questionCount':0}],"
              "'questions':[{'id':'cccccccc-0000-4000-8000-000000000001','workspaceID':'aaaaaaaa-0000-4000-8000-000000000001',"
              "'notebookID':'bbbbbbbb-0000-4000-8000-000000000001','text':'What is a cell?','status':'answered',"
              "'createdAt':'2025-01-02T00:00:00Z','updatedAt':'2025-01-02T00:00:00Z'}],"
              "'searchQuestions':[],"
              "'savedLater':[{'id':'dddddddd-0000-4000-8000-000000000001','text':'Revisit','metadata':'Biology','done':false},"
              "{'id':'dddddddd-0000-4000-8000-000000000002','workspaceID':'aaaaaaaa-0000-4000-8000-000000000001',"
              "'notebookID':null,'text':'Later','metadata':'','done':true}],"
              "'stats':{'workspaces':2,'questions':5,'flashcards':1,'tangents':0,'sources':4,'workspacesThisWeek':1,"
              "'questionsThisWeek':2,'flashcardsThisWeek':0,'tangentsThisWeek':0,'sourcesThisWeek':1,"
              "'workspaceSpark':[0,1],'questionSpark':[1,2,3],'flashcardSpark':[],'tangentSpark':[0],'sourceSpark':[4]},"
              "'streak':{'current':3,'best':7},"
              "'activity':[{'date':'2025-01-06','count':4,'workspaceNames':['Biology']}],"
              "'fetchedAt':'2025-01-07T12:00:00Z'}");
}

inline QByteArray homeEnvelopeJson()
{
    // The dashboard goes in unquoted, as a nested object; the last brace closes the envelope.
    return QByteArray("{\"schemaVersion\":1,\"contractVersion\":\"home-projection-v1\",\"timeZone\":\"America/Los_Angeles\","
                      "\"dashboard\":")
        + homeDashboardJson() + "}";
}

} // namespace tovan::test
