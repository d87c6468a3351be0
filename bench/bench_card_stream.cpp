// An answer streamed into the opened card as many small events, beside Qt's own Markdown fed the
// same events as the yardstick. An answer of 10,000, 100,000 or 1,000,000 deltas of two to five
// characters (paragraphs with inline Markdown, lists and code fences), then its follow-ups, arrives
// at a fast connection's pace: 128 events a millisecond from the first, every event that is due
// handed over at each turn of the event loop (a busy window takes them later, as a socket would
// hold them). The learner has asked for the answer again ("Re-answer" on a ready card, the card
// opened, offscreen at 1440 x 900); the model keeps the first 200,000 characters of a streamed
// answer, so past about 57,000 events the text stops growing. Three rows a size and run:
//   card    the events pushed into the answer stream by hand;
//   client  the same events written by a local server as server-sent events and read by the real
//           client (line reader, decoder and its limits) into the same card;
//   Qt      the yardstick: a bare QTextEdit of the card's answer size that takes the whole text so
//           far with QTextDocument::setMarkdown once a frame (8 ms), as the card takes it.
// Columns: "shown" is the time from the arrival of the event that brings the last kept character
// until a frame painted with it (what the learner waits for at the end of the text); "taken" from
// the arrival of the last event until the model has applied it (the follow-ups), the events left
// waiting in the stream; the worst event-loop gap (a 5 ms timer's lateness) from the first event to
// the end of both; the frames painted; the main thread's processor time, in all and per event; how
// many times a text view of the card was resized and how many of those kept its width (each one
// laid its paragraph out again when it had to: the slow mode of this bench); the resident set
// after; and how the answer ended: "whole" when every event reached the card, else where it was cut
// and what the card showed then. Under the Qt rows, the card's figures as a ratio of Qt's.
// Goals: shown tens of milliseconds after the last event, no gap near 50 ms, one mode, at every
// size. Asserts nothing.
//   bench_card_stream [runs] [events ...] [--rate EVENTS_PER_MS] [--only card|client|qt]
//                     [--deadline SECONDS]        (default 1 run of 10000 100000 1000000, 90 s each)

#include "HostileProbe.h"
#include "LoopbackServer.h"
#include "OfflineCanvasRepository.h"
#include "backend/RailwayAPIClient.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/layer/CanvasExpandedCardOverlay.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "canvas/view/layer/NotebookCanvasLayerState.h"
#include "canvas/view/question/QuestionAnswerContent.h"
#include "canvas/view/question/QuestionExpandedContent.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTcpSocket>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

using namespace tovan;

namespace {
namespace benchcardstream_detail {

double threadMillis()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One clock for the window and the server's thread.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An answer of at least `length` characters: paragraphs with inline Markdown, a list now and then,
// a code fence now and then.
QString answerText(qsizetype length)
{
    const QString sentence = QStringLiteral("Light of **shorter** wavelength is scattered much more strongly than *longer* "
                                            "wavelengths, which is why the `sky` looks blue. ");
    QString out;
    out.reserve(length + 1000);
    int paragraph = 0;
    while (out.size() < length) {
        for (int i = 0; i < 3; ++i)
            out += sentence;
        out += QStringLiteral("\n\n");
        if (++paragraph % 4 == 0)
            out += QStringLiteral("- one point\n- another point with `code`\n- a third <b>point</b>\n\n");
        if (paragraph % 7 == 0)
            out += QStringLiteral("```cpp\nstd::vector<int> counts(10);\nfor (int& c : counts) c = 0;\n```\n\n");
    }
    return out;
}

// The answer's deltas: the i-th is `length(i)` characters of the text from `start(i)`, computed as
// they are sent (a million pieces held as strings would be most of the resident set).
struct Answer {
    QString full;
    QList<qsizetype> starts; // one more than the events
    static qsizetype length(int i) { return 2 + i % 4; }
    explicit Answer(int events) : full(answerText(qsizetype(events) * 5))
    {
        starts.reserve(events + 1);
        qsizetype at = 0;
        for (int i = 0; i < events; ++i) {
            starts << at;
            at += length(i);
        }
        starts << at;
    }
    int events() const { return int(starts.size() - 1); }
    QString piece(int i) const { return full.mid(starts.at(i), length(i)); }
    qsizetype kept() const { return std::min(starts.last(), NotebookCanvasModel::maximumStreamedPreviewCharacters); }
    // The event whose delta brings the last kept character.
    int lastKeptEvent() const
    {
        const auto after = std::upper_bound(starts.cbegin(), starts.cend(), kept() - 1);
        return int(after - starts.cbegin()) - 1;
    }
};

const QStringList followupPrompts{QStringLiteral("Why is the sunset red?")};

// The wire form of the events, as the backend writes them.
QByteArray jsonString(const QString& text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c.unicode() < 0x20)
                out += QByteArray("\\u00") + QByteArray::number(c.unicode(), 16).rightJustified(2, '0');
            else
                out += QString(c).toUtf8();
        }
    }
    return out + "\"";
}

QByteArray sseDelta(const QByteArray& questionID, const QString& text)
{
    return "event: canvas.answer.delta\ndata: {\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\",\"questionId\":\""
           + questionID + "\",\"text\":" + jsonString(text) + "}\n\n";
}

QByteArray sseFollowups(const QByteArray& questionID)
{
    QByteArray prompts;
    for (const QString& p : followupPrompts)
        prompts += (prompts.isEmpty() ? "" : ",") + jsonString(p);
    return "event: canvas.answer.followups\ndata: {\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\",\"questionId\":\""
           + questionID + "\",\"prompts\":[" + prompts + "]}\n\n";
}

// Hands the events over on the pace: every event due by now (`rate` a millisecond from the start)
// at each turn, noting when the event with the last kept character and the last event went.
class Pacer {
public:
    Pacer(const Answer& answer, double rate) : m_events(answer.events()), m_lastKept(answer.lastKeptEvent()), m_rate(rate) {}
    void start(qint64 at) { m_start = at; }
    // The events to hand over now: [from, to); event `events` is the follow-ups.
    std::pair<int, int> due(qint64 now)
    {
        const int to = int(std::min<double>(m_events + 1, std::floor((now - m_start) / 1e6 * m_rate) + 1));
        const int from = m_next;
        m_next = std::max(m_next, to);
        if (from <= m_lastKept && m_lastKept < m_next)
            lastKeptArrival = now;
        if (from < m_next && m_next > m_events)
            lastArrival = now;
        return {from, m_next};
    }
    bool done() const { return m_next > m_events; }
    qint64 lastKeptArrival = -1;
    qint64 lastArrival = -1;

private:
    int m_events;
    int m_lastKept;
    double m_rate;
    qint64 m_start = 0;
    int m_next = 0;
};

// The pace on the window's own thread: a 1 ms timer hands over what is due.
class WindowPacer {
public:
    WindowPacer(const Answer& answer, double rate, std::function<void(int from, int to)> handOver)
        : m_pacer(answer, rate), m_handOver(std::move(handOver))
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto [from, to] = m_pacer.due(nowNs());
            if (from < to)
                m_handOver(from, to);
            if (m_pacer.done())
                m_timer.stop();
        });
    }
    void start()
    {
        m_pacer.start(nowNs());
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    const Pacer& pacer() const { return m_pacer; }

private:
    Pacer m_pacer;
    std::function<void(int, int)> m_handOver;
    QTimer m_timer;
};

// A server of one answer stream on its own thread: it writes the events on the pace and, after the
// last, holds the connection open until told to close it.
class StreamServer : public LoopbackServer {
public:
    // What the next request is answered with.
    void prepare(const Answer* answer, QByteArray questionID, double rate)
    {
        m_answer = answer;
        m_questionID = std::move(questionID);
        m_rate = rate;
        m_lastKeptNs = -1;
        m_lastNs = -1;
    }
    void closeAll()
    {
        if (m_tick)
            m_tick->stop();
        for (QTcpSocket* socket : m_server->findChildren<QTcpSocket*>())
            socket->disconnectFromHost();
    }
    std::atomic<qint64> m_lastKeptNs{-1};
    std::atomic<qint64> m_lastNs{-1};

private:
    void serve(QTcpSocket* socket) override
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->indexOf("\r\n\r\n") < 0)
                return;
            disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n");
            m_pacer = std::make_unique<Pacer>(*m_answer, m_rate);
            m_pacer->start(nowNs());
            m_socket = socket;
            delete m_tick;
            m_tick = new QTimer(this); // made here: on the server's thread
            m_tick->setTimerType(Qt::PreciseTimer);
            m_tick->setInterval(1);
            connect(m_tick, &QTimer::timeout, this, [this] { write(); });
            m_tick->start();
            write();
        });
    }
    void write()
    {
        if (!m_socket || !m_pacer)
            return;
        // A socket that stops taking (the window is busy) holds back the rest, as a real one would.
        if (m_socket->bytesToWrite() > 4 * 1024 * 1024)
            return;
        const qint64 now = nowNs();
        const auto [from, to] = m_pacer->due(now);
        if (from == to)
            return;
        QByteArray out;
        const int events = m_answer->events();
        for (int i = from; i < to; ++i)
            out += i < events ? sseDelta(m_questionID, m_answer->piece(i)) : sseFollowups(m_questionID);
        m_socket->write(out);
        m_lastKeptNs = m_pacer->lastKeptArrival;
        m_lastNs = m_pacer->lastArrival;
        if (m_pacer->done())
            m_tick->stop();
    }

    const Answer* m_answer = nullptr;
    QByteArray m_questionID;
    double m_rate = 128;
    std::unique_ptr<Pacer> m_pacer;
    QPointer<QTcpSocket> m_socket;
    QTimer* m_tick = nullptr;
};

QCoro::Task<QString> benchToken() { co_return QStringLiteral("bench-token"); }

// The card's repository: a re-answer streams what the bench prepared.
class StreamingRepository : public pictures::OfflineCanvasRepository {
public:
    std::function<RailwayEventStream()> next;
    RailwayEventStream streamAnswer(QUuid, bool) const override { return next(); }
};

enum class Row { card, client, qt };

const char* rowName(Row row)
{
    switch (row) {
    case Row::card: return "card";
    case Row::client: return "client";
    case Row::qt: return "Qt";
    }
    return "";
}

struct Outcome {
    bool shown = false;
    bool taken = false;
    double shownMs = 0;  // arrival of the last kept character -> painted
    double takenMs = 0;  // arrival of the last event -> applied
    double mainCpuMs = 0;
    double worstGapMs = 0;
    int frames = 0;
    int textResizes = 0;
    int sameWidthResizes = 0;
    double residentMB = 0;
    QString ending;
};

// Counts the paints under `within` and the resizes of the card's text views.
class Watch : public QObject {
public:
    std::function<void()> onPaint;
    QPointer<QWidget> within;
    int textResizes = 0;
    int sameWidthResizes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!within || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && (widget == within || within->isAncestorOf(widget)))
            onPaint();
        if (event->type() == QEvent::Resize && watched->inherits("tovan::NotesMarkdownTextView")
            && within->isAncestorOf(widget)) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            ++textResizes;
            if (resize->oldSize().width() == resize->size().width())
                ++sameWidthResizes;
        }
        return false;
    }
};

struct Setup {
    double rate = 128;
    double deadlineSeconds = 90;
    StreamServer* server = nullptr;
    quint16 port = 0;
    QSize answerViewport{640, 700}; // the card's answer area, taken from the card rows for Qt's
};

// Waits, turning the event loop, until `done` or the deadline.
template <typename F> void turnUntil(F done, qint64 deadlineNs)
{
    // The gap timer wakes the loop every 5 ms at least; between events the thread sleeps, so its
    // processor time is the work's.
    QTimer wake;
    wake.start(5);
    while (!done() && nowNs() < deadlineNs)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

Outcome runCard(const Answer& answer, Row row, Setup& setup)
{
    StreamingRepository repo;
    const QUuid canvas = QUuid::createUuid();
    NotebookCanvasModel model(canvas, std::nullopt, std::nullopt, repo);
    NotebookCanvasSnapshot snapshot;
    snapshot.notebook.id = canvas;
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (int i = 0; i < 3; ++i) {
        CanvasQuestion q;
        q.id = QUuid::createUuid();
        q.canvasId = canvas;
        if (i > 0) {
            q.parentId = snapshot.questions.last().id;
            q.edgeType = CanvasEdgeType::followup;
        }
        q.questionText = QStringLiteral("Why is the sky blue? (%1)").arg(i);
        q.answerText = QStringLiteral("A saved answer.");
        q.answerStatus = CanvasAnswerStatus::ready;
        q.createdAt = start.addSecs(i);
        q.updatedAt = q.createdAt;
        snapshot.questions.append(q);
    }
    model.applySnapshot(snapshot);
    const QUuid id = snapshot.questions.last().id;

    NotebookCanvasLayerState state;
    state.setReduceMotion(true);
    NotebookCanvasLayer layer(model, state);
    layer.resize(1440, 900);
    layer.show();
    model.setExpandedQuestionID(id);
    const qint64 settleUntil = nowNs() + 3'000'000'000LL;
    turnUntil([&] { return layer.expandedOverlay().content() && layer.expandedOverlay().content()->isVisible(); },
              settleUntil);
    QuestionExpandedContent* content = layer.expandedOverlay().content();
    if (!content)
        return {};
    for (auto* area : content->findChildren<QScrollArea*>())
        if (area->widget() && content->answerContent() && area->widget()->isAncestorOf(content->answerContent()))
            setup.answerViewport = area->viewport()->size();

    const int events = answer.events();
    const qsizetype kept = answer.kept();
    const QString expected = answer.full.left(kept);

    Outcome out;
    qint64 lastKeptArrival = -1;
    qint64 lastArrival = -1;
    qint64 shownAt = -1;
    qint64 takenAt = -1;
    qint64 cutAt = -1;
    Watch watch;
    watch.within = content;
    watch.onPaint = [&] {
        ++out.frames;
        if (shownAt >= 0 || !content->displayedAnswerText())
            return;
        const QString shown = *content->displayedAnswerText();
        if (shown.size() == expected.size() && shown == expected)
            shownAt = nowNs();
    };
    QObject::connect(&model, &NotebookCanvasModel::followupsChanged, &layer, [&](const QUuid& changed) {
        if (changed == id && takenAt < 0)
            takenAt = nowNs();
    });
    QObject::connect(&model, &NotebookCanvasModel::questionErrorChanged, &layer, [&](const QUuid& changed) {
        if (changed == id && model.questionErrors().contains(id) && cutAt < 0)
            cutAt = nowNs();
    });

    RailwayEventStream::Feed feed;
    std::unique_ptr<RailwayAPIClient> client;
    if (row == Row::card) {
        repo.next = [&feed] { return RailwayEventStream::fed(feed); };
    } else {
        client = std::make_unique<RailwayAPIClient>(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(setup.port)),
                                                    RailwayAPIClient::makeSession(),
                                                    RailwayClientIdentity::make(QStringLiteral("1.0"), QStringLiteral("1")),
                                                    benchToken, benchToken);
        QMetaObject::invokeMethod(
            setup.server,
            [server = setup.server, &answer, id, rate = setup.rate] {
                server->prepare(&answer, id.toString(QUuid::WithoutBraces).toUtf8(), rate);
            },
            Qt::BlockingQueuedConnection);
        repo.next = [&client, id] {
            const QByteArray body = "{\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\",\"useGeneralKnowledge\":false}";
            return client->startEventStream(QStringLiteral("/v1/questions/") + id.toString(QUuid::WithoutBraces) + "/answer",
                                            body);
        };
    }
    qApp->installEventFilter(&watch);

    WindowPacer producer(answer, setup.rate, [&](int from, int to) {
        for (int i = from; i < to; ++i)
            feed.push(i < events ? CanvasStreamEvent::delta(id, answer.piece(i)) : CanvasStreamEvent::followups(id, followupPrompts));
    });

    bool answered = false;
    hostileprobe::GapTimer gaps;
    const double cpu0 = threadMillis();
    const qint64 deadline = nowNs() + qint64(setup.deadlineSeconds * 1e9);
    [](NotebookCanvasModel& m, QUuid questionID, bool& done) -> QCoro::Task<void> {
        co_await m.reanswer(questionID);
        done = true;
    }(model, id, answered);
    if (row == Row::card)
        producer.start();
    turnUntil([&] { return cutAt >= 0 || (shownAt >= 0 && takenAt >= 0); }, deadline);
    if (row == Row::client) {
        lastKeptArrival = setup.server->m_lastKeptNs;
        lastArrival = setup.server->m_lastNs;
    } else {
        lastKeptArrival = producer.pacer().lastKeptArrival;
        lastArrival = producer.pacer().lastArrival;
    }
    out.worstGapMs = gaps.finish();
    out.mainCpuMs = threadMillis() - cpu0;
    out.shown = shownAt >= 0;
    out.taken = takenAt >= 0;
    out.shownMs = out.shown ? (shownAt - lastKeptArrival) / 1e6 : 0;
    out.takenMs = out.taken ? (takenAt - lastArrival) / 1e6 : 0;
    out.textResizes = watch.textResizes;
    out.sameWidthResizes = watch.sameWidthResizes;
    if (cutAt >= 0) {
        // Let the card show the failure, then read what it shows.
        const qint64 until = nowNs() + 200'000'000LL;
        turnUntil([&] { return false; }, until);
        const std::optional<QString> shown = content->displayedAnswerText();
        const bool kept = shown && shown->size() > QStringLiteral("A saved answer.").size();
        out.ending = QStringLiteral("cut: \"%1\", the card shows %2")
                         .arg(model.questionErrors().value(id),
                              kept ? QStringLiteral("%1 characters streamed").arg(shown->size())
                                   : QStringLiteral("no streamed text"));
    } else if (out.shown && out.taken) {
        out.ending = QStringLiteral("whole");
    } else {
        out.ending = QStringLiteral("deadline reached");
    }
    qApp->removeEventFilter(&watch);
    producer.stop();
    feed.finish();
    if (row == Row::client)
        QMetaObject::invokeMethod(setup.server, [server = setup.server] { server->closeAll(); }, Qt::BlockingQueuedConnection);
    turnUntil([&] { return answered; }, nowNs() + 5'000'000'000LL);
    out.residentMB = hostileprobe::residentMB();
    return out;
}

// The yardstick: Qt's own Markdown of the whole text so far, once a frame, in a bare text view.
Outcome runQt(const Answer& answer, Setup& setup)
{
    QTextEdit view;
    view.setReadOnly(true);
    view.setFrameShape(QFrame::NoFrame);
    view.setFont(TovanFonts::font(19, FontWeight::regular, FontDesign::serif));
    view.resize(setup.answerViewport);
    view.show();
    const qint64 settleUntil = nowNs() + 500'000'000LL;
    turnUntil([] { return false; }, settleUntil);

    const int events = answer.events();
    const qsizetype kept = answer.kept();
    QString text;
    text.reserve(kept);
    qint64 shownAt = -1;
    bool fullSet = false;

    Outcome out;
    Watch watch;
    watch.within = &view;
    watch.onPaint = [&] {
        ++out.frames;
        if (fullSet && shownAt < 0)
            shownAt = nowNs();
    };
    qApp->installEventFilter(&watch);

    // As the card takes the text: the first piece after a pause on the next turn, later ones 8 ms
    // after the last taking.
    QTimer frame;
    frame.setSingleShot(true);
    frame.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceTaken;
    QObject::connect(&frame, &QTimer::timeout, [&] {
        sinceTaken.start();
        view.document()->setMarkdown(text);
        if (text.size() == kept)
            fullSet = true;
    });
    const auto arrived = [&] {
        if (frame.isActive())
            return;
        const qint64 since = sinceTaken.isValid() ? sinceTaken.elapsed() : 8;
        frame.start(std::chrono::milliseconds(std::max<qint64>(0, 8 - since)));
    };

    WindowPacer producer(answer, setup.rate, [&](int from, int to) {
        bool grew = false;
        for (int i = from; i < std::min(to, events) && text.size() < kept; ++i) {
            text += answer.piece(i).left(kept - text.size());
            grew = true;
        }
        if (grew)
            arrived();
    });
    hostileprobe::GapTimer gaps;
    const double cpu0 = threadMillis();
    const qint64 deadline = nowNs() + qint64(setup.deadlineSeconds * 1e9);
    producer.start();
    turnUntil([&] { return shownAt >= 0 && producer.pacer().lastArrival >= 0; }, deadline);
    const qint64 lastKeptArrival = producer.pacer().lastKeptArrival;
    out.worstGapMs = gaps.finish();
    out.mainCpuMs = threadMillis() - cpu0;
    out.shown = shownAt >= 0;
    out.taken = producer.pacer().lastArrival >= 0;
    out.shownMs = out.shown ? (shownAt - lastKeptArrival) / 1e6 : 0;
    out.ending = out.shown ? QStringLiteral("whole") : QStringLiteral("deadline reached");
    qApp->removeEventFilter(&watch);
    producer.stop();
    out.residentMB = hostileprobe::residentMB();
    return out;
}

void print(int events, int run, Row row, const Outcome& r)
{
    const auto figure = [](bool ok, double ms) { return ok ? QString::number(ms, 'f', 1) : QStringLiteral("-"); };
    std::printf("%9d %4d %-7s %9s %9s %8.1f %7d %10.1f %9.2f %7d %7d %7.0f  %s\n", events, run, rowName(row),
                qPrintable(figure(r.shown, r.shownMs)), qPrintable(figure(r.taken, r.takenMs)), r.worstGapMs, r.frames,
                r.mainCpuMs, r.mainCpuMs * 1000 / events, r.textResizes, r.sameWidthResizes, r.residentMB,
                qPrintable(r.ending));
    std::fflush(stdout);
}

void printRatio(int events, int run, const Outcome& card, const Outcome& qt)
{
    const auto ratio = [](double a, double b) {
        return b > 0 ? QString::number(a / b, 'f', 2) + QStringLiteral("x") : QStringLiteral("-");
    };
    std::printf("%9d %4d %-7s %9s %9s %8s %7s %10s\n", events, run, "card/Qt",
                qPrintable(card.shown && card.shownMs > 0 ? ratio(card.shownMs, qt.shownMs) : QStringLiteral("-")), "",
                qPrintable(ratio(card.worstGapMs, qt.worstGapMs)), "", qPrintable(ratio(card.mainCpuMs, qt.mainCpuMs)));
    std::fflush(stdout);
}

} // namespace benchcardstream_detail
} // namespace

int main(int argc, char** argv)
{
    using namespace benchcardstream_detail;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TovanMotionPreference::shared().setOverride(true);
    TovanPalette::apply(ColorScheme::light);
    QList<int> sizes;
    int runs = 1;
    bool runsGiven = false;
    QList<Row> rows{Row::card, Row::client, Row::qt};
    Setup setup;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--deadline") && i + 1 < args.size()) {
            setup.deadlineSeconds = args.at(++i).toDouble();
        } else if (args.at(i) == QLatin1String("--rate") && i + 1 < args.size()) {
            setup.rate = std::max(0.001, args.at(++i).toDouble());
        } else if (args.at(i) == QLatin1String("--only") && i + 1 < args.size()) {
            const QString only = args.at(++i);
            rows = {only == QLatin1String("client") ? Row::client : only == QLatin1String("qt") ? Row::qt : Row::card};
        } else if (args.at(i).toInt() > 0) {
            if (!runsGiven && sizes.isEmpty() && args.at(i).toInt() < 100) {
                runs = args.at(i).toInt();
                runsGiven = true;
            } else {
                sizes << args.at(i).toInt();
            }
        }
    }
    if (sizes.isEmpty())
        sizes = {10000, 100000, 1000000};

    QThread serverThread;
    auto* server = new StreamServer;
    server->moveToThread(&serverThread);
    serverThread.start();
    QMetaObject::invokeMethod(server, [&] { setup.port = server->start(); }, Qt::BlockingQueuedConnection);
    setup.server = server;

    {
        // Warm-up: fonts, styles, the first connection.
        const Answer warm(2000);
        runCard(warm, Row::card, setup);
        runCard(warm, Row::client, setup);
    }
    std::printf("pace: %.0f events a millisecond\n", setup.rate);
    std::printf("%9s %4s %-7s %9s %9s %8s %7s %10s %9s %7s %7s %7s  %s\n", "events", "run", "row", "shown ms",
                "taken ms", "gap ms", "frames", "main cpu", "us/event", "resizes", "same-w", "RSS MB", "ending");
    for (const int events : sizes) {
        const Answer answer(events);
        for (int run = 1; run <= runs; ++run) {
            Outcome card;
            for (const Row row : rows) {
                const Outcome r = row == Row::qt ? runQt(answer, setup) : runCard(answer, row, setup);
                print(events, run, row, r);
                if (row == Row::card)
                    card = r;
                if (row == Row::qt && rows.contains(Row::card))
                    printRatio(events, run, card, r);
            }
        }
    }
    QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
