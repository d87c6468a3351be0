#pragma once

namespace standin {

class StandinServer;

// How quiz overview reads fail, for tests, until set back to none (the client's network layer
// resends a request whose connection closed unanswered, so a fault used once would go unseen).
// `offline` drops the connection before any answer. (The stand-in speaks plain HTTP, so a failed
// TLS handshake cannot be played here; the model's tests cover it.)
enum class QuizOverviewFault { none, offline };

struct QuizFaults {
    QuizOverviewFault overview = QuizOverviewFault::none;
};

QuizFaults& quizFaults(StandinServer& server);

} // namespace standin
