/*
 * Builds linked sample data around one fixed moment, so that relative times in a test don't depend
 * on the clock. Ids are computed from a kind and a number, which lets a test name an item's id
 * without holding the item. The workspace id in a notebook equals the projection's, and a review
 * card points at notebook 1.
 */
#pragma once

// Projections, notebooks and review cards for the overview's tests, built in code so each test
// shows only what it varies.

#include "contracts/review/WorkspaceReviewDashboard.h"
#include "contracts/workspaces/WorkspaceProjection.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace tovan::test::overviewfixtures {

inline const QDateTime kNow(QDate(2026, 3, 14), QTime(15, 0), Qt::UTC);

// The kind is written in hex and n in decimal: id(0xd, 3) is 0000000d-0000-4000-8000-000000000003.
// The kind keeps topic 1 and notebook 1 apart.
inline QUuid id(int kind, int n)
{
    return QUuid(QStringLiteral("%1-0000-4000-8000-%2")
                     .arg(QString::number(kind, 16).rightJustified(8, QLatin1Char('0')),
                          QString::number(n).rightJustified(12, QLatin1Char('0'))));
}

inline WorkspaceTopic topic(int n, const QString& title, const QString& status, const QString& reason = {})
{
    WorkspaceTopic t;
    t.id = id(0x7, n);
    t.title = title;
    t.status = status;
    t.reason = reason;
    return t;
}

// Creation is fixed at 24 hours before kNow, so updatedMinutesAgo should stay within 1440 to keep
// the update after it.
inline WorkspaceQuestion question(int n, const QString& text, bool answered = true, int updatedMinutesAgo = 60)
{
    WorkspaceQuestion q;
    q.id = id(0x5, n);
    q.text = text;
    if (answered) {
        q.answerText = QStringLiteral("An answer.");
        q.answerStatus = QStringLiteral("ready");
    } else {
        q.answerStatus = QStringLiteral("pending");
    }
    q.createdAt = kNow.addSecs(-3600 * 24);
    q.updatedAt = kNow.addSecs(-60 * updatedMinutesAgo);
    return q;
}

// A notebook with no questions, sources or topics and no projected counts, changed a day ago.
inline WorkspaceNotebook notebook(int n, const QString& title = {})
{
    WorkspaceNotebook b;
    b.id = id(0x3, n);
    b.workspaceID = id(0x2, 1);
    b.title = title.isEmpty() ? QStringLiteral("Notebook %1").arg(n) : title;
    b.createdAt = kNow.addDays(-10);
    // 11 March 2026, a week after the creation date of 4 March.
    b.updatedAt = kNow.addDays(-3);
    return b;
}

inline WorkspaceProjection projection(QList<WorkspaceNotebook> notebooks, const QString& name = QStringLiteral("Cell Biology"))
{
    WorkspaceProjection p;
    p.workspace.id = id(0x2, 1);
    p.workspace.name = name;
    p.workspace.createdAt = kNow.addDays(-30);
    p.workspace.updatedAt = kNow.addDays(-1);
    // Read before the list is moved from below; after the move the size would no longer be the
    // real count. The other metrics are fixed and do not follow the notebooks passed in.
    p.metrics.notebookCount = notebooks.size();
    p.metrics.sourceCount = 4;
    p.metrics.questionCount = 12;
    p.metrics.cardCount = 6;
    p.metrics.lastActivityAt = kNow.addSecs(-2 * 3600);
    p.notebooks = std::move(notebooks);
    p.fetchedAt = kNow;
    return p;
}

inline QList<WorkspaceNotebook> notebooks(int count)
{
    QList<WorkspaceNotebook> list;
    for (int i = 1; i <= count; ++i)
        list << notebook(i);
    return list;
}

inline WorkspaceReviewCard card(int n, const QString& question = {}, const QString& answer = QStringLiteral("An answer"),
                                std::optional<QString> section = std::nullopt)
{
    WorkspaceReviewCard c;
    c.id = id(0xd, n);
    // The id and the default title of notebook(1), so the card fits a projection that holds it.
    c.canvasID = id(0x3, 1);
    c.notebookTitle = QStringLiteral("Notebook 1");
    c.questionText = question.isEmpty() ? QStringLiteral("Question %1?").arg(n) : question;
    c.answerMarkdown = answer;
    c.sectionTitle = std::move(section);
    c.createdAt = kNow.addDays(-5);
    // Due at 14:50, ten minutes before kNow. `isDue` is set by hand, so a test that moves the due
    // time has to change both.
    c.schedule.due = kNow.addSecs(-600);
    c.isDue = true;
    return c;
}

} // namespace tovan::test::overviewfixtures
