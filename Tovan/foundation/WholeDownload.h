#pragma once

#include "foundation/FileEndMarks.h"

#include <QByteArray>
#include <QFuture>
#include <QIODevice>
#include <QString>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>

class QNetworkReply;

// The one rule of every file download (exports, a source's file): a body is kept only when it is
// whole, and a refusal names its cause.
namespace tovan::download {

// Whether the received (decoded) body in `body` (open for reading, with random access) is kept, as
// `format` (none: a format without an end of its own) tells. `transferProven`: the transfer came
// whole as far as HTTP can tell (its announced length reached, or its coding's checked end).
// - A proven transfer is kept as it came, unless its format shows damage that no transfer makes
//   whole: a ZIP's entries are undone and checked, a UTF-8 text must be UTF-8 throughout. A PDF is
//   never judged by its end then: producers and gateways add bytes after "%%EOF", and the PDF
//   engine, not its trailer, decides what opens.
// - An unproven one (chunked, ended by its close) needs its format's own end, and a format
//   without one is never kept.
// Throws DamagedFileError (proven, yet damaged; or damaged where a cut cannot be the cause),
// TransportError networkConnectionLost (not proven and not ending as its format ends).
void checkWhole(QIODevice& body, std::optional<FileEndMark> format, bool transferProven);

// A received body as it arrives: undone from its coding and written (to a private file or into
// memory) on a thread of its own, in arrival order, then judged by checkWhole there too, so that
// neither a large file nor a small body that expands to much ever holds the interface thread.
// Created, fed and finished on one thread (the interface's); the work runs on the intake's own.
class DownloadIntake {
public:
    // The body goes into a new private file at `path` (throws FileSystemError when it cannot be
    // made); the owner moves or removes the file once the intake has gone.
    static std::unique_ptr<DownloadIntake> intoFile(const QString& path, qint64 maximumBytes);
    // The body is held in memory.
    static std::unique_ptr<DownloadIntake> intoMemory(qint64 maximumBytes);
    ~DownloadIntake();
    DownloadIntake(const DownloadIntake&) = delete;
    DownloadIntake& operator=(const DownloadIntake&) = delete;

    // The reply's "Content-Encoding", given before the first piece. A coding that cannot be undone
    // fails the intake at once (UndecodableFileError).
    void setCoding(const QByteArray& contentEncoding);
    // One piece of the body as it came.
    void take(QByteArray piece);
    // Pieces not yet undone and written.
    qint64 pendingBytes() const;
    // Whether the body can no longer be kept (a write refused, bytes not of their coding, more
    // than `maximumBytes` once undone): the transfer may stop. failure() holds why.
    bool failed() const;
    bool writeFailed() const;
    std::exception_ptr failure() const;

    // Once every piece is taken: undoes what is left, closes the file and judges the body
    // (checkWhole; a coding that did not come to its end fails as a lost connection, one past
    // `maximumBytes` as TransportError dataLengthExceedsMaximum). The future holds the error, or
    // none when the body is kept.
    QFuture<std::exception_ptr> finish(bool lengthHeld, std::optional<FileEndMark> format);
    // The body held in memory, after finish.
    QByteArray takeBytes();

private:
    struct Shared;
    friend QByteArray wholeBody(const QByteArray&, const QByteArray&, bool, std::optional<FileEndMark>, qint64, qsizetype);
    explicit DownloadIntake(std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> m_shared;
    QThreadPool m_pool;
};

// The same step for a body in memory, in one go: undone by `contentEncoding` in pieces of
// `pieceBytes` and judged. Returns the file, or throws what DownloadIntake's finish would hold.
QByteArray wholeBody(const QByteArray& received, const QByteArray& contentEncoding, bool lengthHeld,
                     std::optional<FileEndMark> format, qint64 maximumBytes, qsizetype pieceBytes = 512 * 1024);

// What takes a reply's body a piece at a time.
class ReplyBodyTaker {
public:
    virtual ~ReplyBodyTaker() = default;
    // False while what was taken is still being worked through: the reply waits (Qt then stops
    // reading its socket), so memory stays bounded.
    virtual bool canTake() const = 0;
    // Takes one piece of what the reply holds.
    virtual void take(QNetworkReply& reply) = 0;
    // Nothing more will be taken (the body has failed): the reply is aborted.
    virtual bool hasStopped() const = 0;
};

// How much of a reply Qt should buffer before it is taken, and how much is taken in one turn of the
// event loop: Qt can still hand over far more at once when the taker falls behind.
inline constexpr qint64 replyReadBufferBytes = 1 << 20;
inline constexpr qint64 replyPieceBytes = 512 << 10;

// Takes the body of `reply` as it arrives, one piece a turn of the event loop, so that other work
// runs in between. Weak: a reply outliving its taker never keeps it alive. Call drainRest once the
// reply has finished; from then on this hands over to it.
class ReplyDrain {
public:
    ReplyDrain(QNetworkReply* reply, std::weak_ptr<ReplyBodyTaker> taker);
    // What is still buffered after the reply's end, taken a piece a turn.
    QCoro::Task<void> drainRest(std::stop_token stop = {});

    struct State;

private:
    QNetworkReply* m_reply;
    std::weak_ptr<ReplyBodyTaker> m_taker;
    std::shared_ptr<State> m_state;
};

} // namespace tovan::download
