// The interval previews of a review tab rebuild: ReviewScheduler::intervalPreviews over 5,000 card
// states (new, learning, review and relearning cards with varied stabilities and gaps), four
// scheduler runs and four fuzzed labels per card. Prints the median wall and processor time of one
// pass over many passes. Goal: at most 20 ms a pass. Asserts nothing.
//   bench_review_scheduler [passes]

#include "BenchTiming.h"

#include "review/model/ReviewScheduler.h"

#include <QCoreApplication>

#include <cstdio>

using namespace tovan;

namespace {
namespace benchreviewscheduler_detail {

QList<ReviewCardState> states(int count, const QDateTime& now)
{
    QList<ReviewCardState> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        ReviewCardState s;
        s.state = i % 4;
        if (s.state == 0) {
            s.due = now;
        } else {
            s.stability = 0.5 + (i % 97) * 3.7;
            s.difficulty = 1.0 + (i % 9);
            s.reps = 1 + i % 30;
            s.lapses = i % 3;
            s.learningSteps = s.state == 2 ? 0 : i % 2;
            s.scheduledDays = s.state == 2 ? 1 + i % 200 : 0;
            const qint64 gapMinutes = s.state == 2 ? (1 + i % 300) * 1440 : 1 + i % 20;
            s.lastReview = now.addSecs(-gapMinutes * 60 - i);
            s.due = s.lastReview->addSecs(s.scheduledDays * 86400 + 600);
        }
        out << s;
    }
    return out;
}

} // namespace benchreviewscheduler_detail
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1773480413589, Qt::UTC);
    const QList<ReviewCardState> cards = benchreviewscheduler_detail::states(5000, now);
    const ReviewScheduler scheduler;
    qsizetype dashes = 0;
    const auto figure = benchtiming::median(passes, [&] {
        for (const ReviewCardState& card : cards) {
            const ReviewIntervals labels = scheduler.intervalPreviews(card, now);
            dashes += labels.again == ReviewScheduler::unavailableLabel();
        }
    });
    std::printf("intervalPreviews over %lld cards: %s (goal 20 ms); %lld dashes\n", qlonglong(cards.size()),
                qPrintable(benchtiming::ms(figure)), qlonglong(dashes));
    return 0;
}
