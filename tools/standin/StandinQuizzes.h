#pragma once

#include <QString>

#include <optional>

namespace standin {

class StandinServer;

// How quiz overview reads fail, for tests, until set back to none (the client's network layer
// resends a request whose connection closed unanswered, so a fault used once would go unseen).
// `offline` drops the connection before any answer. (The stand-in speaks plain HTTP, so a failed
// TLS handshake cannot be played here; the model's tests cover it.)
enum class QuizOverviewFault { none, offline };

struct QuizFaults {
    QuizOverviewFault overview = QuizOverviewFault::none;
    // The next this many draft saves are refused with "stale_draft", whatever revision they name,
    // as if the answer had been saved from another device meanwhile.
    int staleDraftSaves = 0;
    // How many reads a finished practice test stays in grading for; the stand-in's own two when
    // none. Taken when the finish is accepted.
    std::optional<int> gradingReads;
};

QuizFaults& quizFaults(StandinServer& server);

// `lead` and `quote` in quotation marks, as one sentence: a full stop after the closing mark unless
// the quote already ends in a stop, a question or an exclamation mark (inside its own closing
// quotation marks or after them).
QString quotedSentence(const QString& lead, const QString& quote);

} // namespace standin
