/*
 * Walks through the running app as a learner would, by real clicks, and waits for each result
 * before taking the next step. One helper signs out through the settings dialog and reports
 * failures as test failures. The other opens a seeded quiz, answers its first item and hands back
 * the session on the second, or null with a warning that names the step that didn't come.
 */
#pragma once

// Steps more than one journey takes through the seeded quiz and the learner's own sign-out.

#include "JourneyRig.h"

#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizItemCard.h"
#include "assessments/view/QuizSessionView.h"
#include "assessments/view/SavedAssessmentRow.h"
#include "assessments/view/SavedAssessmentsPanel.h"
#include "assessments/view/WorkspaceQuizzesView.h"
#include "settings/view/TovanSettingsAccountSection.h"
#include "settings/view/TovanSettingsDialog.h"
#include "settings/view/TovanSettingsView.h"
#include "ui-kit/OpenTovanSettingsAction.h"
#include "workspaces/view/WorkspaceExperienceView.h"

#include <QPlainTextEdit>

namespace tovan::journey {

// Settings, then "Sign out": the learner's own sign-out.
inline void signOutInSettings(Journey& j)
{
    QWidget* from = j.workspaces()->currentScreen() ? j.workspaces()->currentScreen() : j.workspaces();
    // A failing check leaves this helper alone; the calling test carries on after it.
    QVERIFY(openTovanSettings::perform(from));
    // The dialog is asked for anew at each try, since it may be null until settings has opened.
    QTRY_VERIFY(j.workspaces()->settingsDialog() && j.workspaces()->settingsDialog()->view()->isVisible());
    QTest::mouseClick(j.workspaces()->settingsDialog()->view()->accountSection()->signOutButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(j.authentication() && j.authentication()->welcomeScreen(), journeyPatience);
}

// The seeded immediate-feedback quiz (tools/standin/seed/README.md) opened from its row, its first
// item answered and checked, on its second item: a short answer. Null when a step does not come.
inline QuizSessionView* openSeededQuizAtItem2(Journey& j)
{
    const QUuid quiz(QStringLiteral("5eed0006-0000-4000-8000-000000000001"));
    j.openLink(QStringLiteral("tovan://quizzes/%1").arg(uuid::lower(seeded(kJourneyWorkspace))));
    // Waits for the row itself and for the busy indicator to go, because the click below needs the
    // row's final geometry.
    WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>([&](WorkspaceExperienceView* s) {
        auto* tab = qobject_cast<WorkspaceQuizzesView*>(s->content());
        return tab && tab->screen() == quizzesTab::Screen::list && tab->panel() && tab->panel()->row(quiz)
            && !tab->isBusyIndicatorShown();
    });
    if (!screen) {
        qWarning("The quizzes list did not show the seeded quiz");
        return nullptr;
    }
    auto* tab = qobject_cast<WorkspaceQuizzesView*>(screen->content());
    // The click goes to the list at a point 60 in from the row's left and halfway down, so a row
    // 80 high is hit at 40.
    QTest::mouseClick(tab->panel()->list(), Qt::LeftButton, {},
                      tab->panel()->rowGeometry(quiz).topLeft() + QPoint(60, tab->panel()->row(quiz)->height() / 2));
    // Looks the session up at each call, as the screen's content changes when the quiz opens.
    // Until then the cast gives null.
    const auto session = [screen] { return qobject_cast<QuizSessionView*>(screen->content()); };
    const auto laidOut = [&] {
        return session() && session()->itemCard()->choiceRows().size() == 4 && session()->itemCard()->choiceRows().at(0)->isVisible()
            && !session()->itemCard()->choiceRows().at(0)->size().isEmpty();
    };
    // Warns and returns null instead of using QVERIFY, whose bare return doesn't compile in a
    // function with a result.
    if (!QTest::qWaitFor(laidOut, journeyPatience)) {
        qWarning("The seeded quiz did not open on its first item");
        return nullptr;
    }
    QTest::mouseClick(session()->itemCard()->choiceRows().at(0), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return session()->checkButton()->isEnabled(); }, journeyPatience)) {
        qWarning("Choosing the first choice did not enable Check answer");
        return nullptr;
    }
    QTest::mouseClick(session()->checkButton(), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return session()->nextButton()->isVisible() && !session()->nextButton()->size().isEmpty(); }, journeyPatience)) {
        qWarning("The first item was not graded");
        return nullptr;
    }
    QTest::mouseClick(session()->nextButton(), Qt::LeftButton);
    // The answer field is what tells the second item from the first, which offered choices.
    if (!QTest::qWaitFor([&] { return session()->itemCard()->editor() && session()->itemCard()->editor()->isVisible(); }, journeyPatience)) {
        qWarning("The second item shows no answer field");
        return nullptr;
    }
    return session();
}

} // namespace tovan::journey
