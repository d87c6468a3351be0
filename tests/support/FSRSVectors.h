#pragma once

#include "foundation/Json.h"
#include "platform/fsrs/FSRSScheduler.h"

#include <QFile>
#include <QTest>

#include <bit>

namespace tovan::test {

// tests/fixtures/fsrs/fsrs-vectors.json, made once from the reference scheduler by make-vectors.mjs.
inline const JsonValueRef& fsrsVectors()
{
    static const JsonValueRef vectors = [] {
        QFile file(QStringLiteral(TOVAN_FIXTURES_DIR "/fsrs/fsrs-vectors.json"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read the FSRS vectors");
        return JsonValueRef::parse(file.readAll());
    }();
    return vectors;
}

inline QDateTime vectorTime(const JsonValueRef& ms) { return QDateTime::fromMSecsSinceEpoch(ms.integer(), Qt::UTC); }

// A card as the vectors write it (snake-case keys, times in milliseconds).
inline fsrs::Card vectorCard(const JsonValueRef& c)
{
    fsrs::Card card;
    card.due = vectorTime(c["due"]);
    card.stability = c["stability"].number();
    card.difficulty = c["difficulty"].number();
    card.elapsedDays = c["elapsed_days"].number();
    card.scheduledDays = c["scheduled_days"].number();
    card.learningSteps = c["learning_steps"].integer();
    card.reps = c["reps"].integer();
    card.lapses = c["lapses"].integer();
    card.state = fsrs::State(c["state"].integer());
    if (!c["last_review"].isNull())
        card.lastReview = vectorTime(c["last_review"]);
    return card;
}

// Doubles compared bit for bit: QCOMPARE on doubles is fuzzy.
inline quint64 bits(double x) { return std::bit_cast<quint64>(x); }

} // namespace tovan::test
