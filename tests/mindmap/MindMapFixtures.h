#pragma once

// Principles written as short texts for the mind-map tests: "7<3:2 Title" is principle 7 under
// principle 3 at position 2 titled "Title" (the title defaults to "P7", the position to 0).

#include "contracts/canvas/CanvasLearningGap.h"
#include "contracts/canvas/CanvasPrinciple.h"
#include "contracts/canvas/PrincipleEvidenceState.h"
#include "mindmap/model/MindMapLayout.h"

#include <QHash>
#include <QMetaType>
#include <QStringList>
#include <QUuid>

namespace tovan::test::mindmap {

inline QUuid pid(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }
inline int numberOf(const QUuid& id) { return id.toString(QUuid::WithoutBraces).section(u'-', 4).toInt(); }

inline CanvasPrinciple principle(const QString& text)
{
    CanvasPrinciple p;
    const QString head = text.section(u' ', 0, 0);
    const QString title = text.section(u' ', 1);
    QString idPart = head;
    if (head.contains(u':')) {
        p.position = head.section(u':', 1).toLongLong();
        idPart = head.section(u':', 0, 0);
    }
    if (idPart.contains(u'<')) {
        p.parentId = pid(idPart.section(u'<', 1).toInt());
        idPart = idPart.section(u'<', 0, 0);
    }
    p.id = pid(idPart.toInt());
    p.title = title.isEmpty() ? QStringLiteral("P") + idPart : title;
    p.reason = QStringLiteral("Why ") + p.title;
    return p;
}

inline QList<CanvasPrinciple> principles(const QStringList& texts)
{
    QList<CanvasPrinciple> out;
    for (const QString& t : texts)
        out.append(principle(t));
    return out;
}

inline QSet<QUuid> ids(const QList<int>& numbers)
{
    QSet<QUuid> out;
    for (int n : numbers)
        out.insert(pid(n));
    return out;
}

// "n@x,y/depth/branch^parent" per point in drawing order.
inline QString describe(const MindMapLayout& layout)
{
    QStringList parts;
    for (const QUuid& id : layout.orderedIDs) {
        const MindMapLayoutPoint& p = layout.points.value(id);
        QString s = QStringLiteral("%1@%2,%3/%4/%5")
                        .arg(numberOf(id))
                        .arg(p.anchor.x)
                        .arg(p.anchor.y)
                        .arg(p.depth)
                        .arg(p.branchIndex);
        if (p.parentID)
            s += u'^' + QString::number(numberOf(*p.parentID));
        parts.append(s);
    }
    return parts.join(u' ');
}

} // namespace tovan::test::mindmap

Q_DECLARE_METATYPE(std::optional<QString>)
// Shared by the test tables of this folder, which are built as one unit.
Q_DECLARE_METATYPE(tovan::PrincipleEvidenceState)
Q_DECLARE_METATYPE(QList<tovan::CanvasLearningGap>)
