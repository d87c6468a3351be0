/*
 * Holds JSON bodies for tests of review scheduling, with constants for the ids they carry. One
 * body is a whole dashboard, one is a single rating with the schedule it leads to, and one is the
 * reply to that rating. The rating and its reply share event id, card id and rating, and both
 * concern the dashboard's new card, so the three can be used as one sequence. The bodies are
 * written in single quotes and passed through jq, which makes them real JSON.
 */
#pragma once

#include "TestJson.h"

#include <QByteArray>

namespace tovan::test::reviewfixtures {

// These ids are typed out again inside the JSON below, so a change here needs the same change
// there.
inline constexpr const char* workspaceID = "AAAAAAAA-0000-4000-8000-000000000001";
// The JSON carries this value as canvasId or canvasID.
inline constexpr const char* notebookID = "CCCCCCCC-0000-4000-8000-000000000003";
inline constexpr const char* newCardID = "E0000000-0000-4000-8000-000000000001";
inline constexpr const char* learningCardID = "E0000000-0000-4000-8000-000000000002";
inline constexpr const char* reviewCardID = "E0000000-0000-4000-8000-000000000003";
inline constexpr const char* relearningCardID = "E0000000-0000-4000-8000-000000000004";

// A valid envelope: four cards, one per state, two past ratings, computed for "Europe/Berlin".
inline QByteArray envelope()
{
    // The figures agree with one another, so change them together. Against projectedAt 09:00, the
    // learning card's due of 09:10 makes isDue false; the other three fell due earlier and say
    // true. The review card's last review on 2 March plus 11 scheduledDays gives its due of 13
    // March. One good and one again give totalReviews 2, successfulReviews 1 and retentionPercent
    // 50. The optional fields vary: sectionTitle is text, then null, then absent on the last two
    // cards, and the new card has no lastReview.
    return jq("{'schemaVersion':1,'contractVersion':'review-scheduling-v1',"
              "'schedulerVersion':'fsrs-6-ts-fsrs-5.4.1-tovan-v1',"
              "'workspaceId':'AAAAAAAA-0000-4000-8000-000000000001','projectedAt':'2026-03-14T09:00:00Z',"
              "'timeZone':'Europe/Berlin','dashboard':{'cards':["
              "{'id':'E0000000-0000-4000-8000-000000000001','canvasId':'CCCCCCCC-0000-4000-8000-000000000003',"
              "'notebookTitle':'Cells','questionText':'What is ATP?','answerMarkdown':'The **energy** carrier.',"
              "'sectionTitle':'Energy','createdAt':'2026-03-01T10:00:00Z',"
              "'schedule':{'due':'2026-03-01T10:00:00Z','stability':0,'difficulty':0,'elapsedDays':0,"
              "'scheduledDays':0,'learningSteps':0,'reps':0,'lapses':0,'state':0},"
              "'intervals':{'again':'1 min','hard':'6 min','good':'10 min','easy':'8 days'},'isDue':true,'isNew':true},"
              "{'id':'E0000000-0000-4000-8000-000000000002','canvasId':'CCCCCCCC-0000-4000-8000-000000000003',"
              "'notebookTitle':'Cells','questionText':'Where is the Krebs cycle?','answerMarkdown':'Mitochondria.',"
              "'sectionTitle':null,'createdAt':'2026-03-01T10:00:00Z',"
              "'schedule':{'due':'2026-03-14T09:10:00Z','stability':2.3065,'difficulty':2.11810397,'elapsedDays':0,"
              "'scheduledDays':0,'learningSteps':1,'reps':1,'lapses':0,'state':1,'lastReview':'2026-03-14T09:00:00Z'},"
              "'intervals':{'again':'1 min','hard':'6 min','good':'2 days','easy':'8 days'},'isDue':false,'isNew':false},"
              "{'id':'E0000000-0000-4000-8000-000000000003','canvasId':'CCCCCCCC-0000-4000-8000-000000000003',"
              "'notebookTitle':'Cells','questionText':'What is osmosis?','answerMarkdown':'Water across a membrane.',"
              "'createdAt':'2026-02-01T10:00:00Z',"
              "'schedule':{'due':'2026-03-13T08:00:00Z','stability':12.5,'difficulty':5.25,'elapsedDays':9,"
              "'scheduledDays':11,'learningSteps':0,'reps':4,'lapses':0,'state':2,'lastReview':'2026-03-02T08:00:00Z'},"
              "'intervals':{'again':'10 min','hard':'9 days','good':'14 days','easy':'1 mo'},'isDue':true,'isNew':false},"
              "{'id':'E0000000-0000-4000-8000-000000000004','canvasId':'CCCCCCCC-0000-4000-8000-000000000003',"
              "'notebookTitle':'Cells','questionText':'What is a ribosome?','answerMarkdown':'Protein factory.',"
              "'createdAt':'2026-02-01T10:00:00Z',"
              "'schedule':{'due':'2026-03-14T08:10:00Z','stability':1.4,'difficulty':7.5,'elapsedDays':20,"
              "'scheduledDays':0,'learningSteps':0,'reps':7,'lapses':1,'state':3,'lastReview':'2026-03-14T08:00:00Z'},"
              "'intervals':{'again':'10 min','hard':'15 min','good':'1 day','easy':'3 days'},'isDue':true,'isNew':false}],"
              "'events':["
              "{'id':'F0000000-0000-4000-8000-000000000001','canvasId':'CCCCCCCC-0000-4000-8000-000000000003',"
              "'rating':'good','reviewedAt':'2026-03-14T09:00:00Z'},"
              "{'id':'F0000000-0000-4000-8000-000000000002','canvasId':'CCCCCCCC-0000-4000-8000-000000000003',"
              "'rating':'again','reviewedAt':'2026-03-14T08:00:00Z'}],"
              "'stats':{'weeklyReviews':[0,0,0,0,0,2,0],'retentionPercent':50,'successfulReviews':1,"
              "'streakDays':1,'totalReviews':2,'persistenceAvailable':true}}}");
}

// A hard rating of the new card. Its keys end in ID (workspaceID, cardID) where the envelope and
// rateResponse write Id, so one set of key names can't read them all.
inline QByteArray pendingEvent()
{
    // The due time is six minutes after reviewedAt, 09:26:53 to 09:32:53, which matches the '6
    // min' the envelope gives for hard on this card. The event id ends in 9 to stay apart from the
    // envelope's two events.
    return jq("{'id':'F0000000-0000-4000-8000-000000000009','accountID':'BBBBBBBB-0000-4000-8000-000000000002',"
              "'workspaceID':'AAAAAAAA-0000-4000-8000-000000000001','canvasID':'CCCCCCCC-0000-4000-8000-000000000003',"
              "'cardID':'E0000000-0000-4000-8000-000000000001','rating':'hard','reviewedAt':'2026-03-14T09:26:53Z',"
              "'scheduleAfter':{'due':'2026-03-14T09:32:53Z','stability':1.2931,'difficulty':5.11217071,"
              "'elapsedDays':0,'scheduledDays':0,'learningSteps':0,'reps':1,'lapses':0,'state':1,"
              "'lastReview':'2026-03-14T09:26:53Z'}}");
}

// Answers pendingEvent: the event id, card id and rating must stay equal to the ones there for the
// two to match.
inline QByteArray rateResponse()
{
    // The schedule has the numbers of pendingEvent's scheduleAfter but no lastReview, so comparing
    // the two objects whole finds them different.
    return jq("{'schemaVersion':1,'contractVersion':'review-scheduling-v1',"
              "'schedulerVersion':'fsrs-6-ts-fsrs-5.4.1-tovan-v1','eventId':'F0000000-0000-4000-8000-000000000009',"
              "'cardId':'E0000000-0000-4000-8000-000000000001','rating':'hard',"
              "'schedule':{'due':'2026-03-14T09:32:53Z','stability':1.2931,'difficulty':5.11217071,"
              "'elapsedDays':0,'scheduledDays':0,'learningSteps':0,'reps':1,'lapses':0,'state':1},"
              "'intervals':{'again':'1 min','hard':'6 min','good':'10 min','easy':'2 days'}}");
}

} // namespace tovan::test::reviewfixtures
