#pragma once

#include <QString>
#include <exception>
#include <string>

namespace tovan {

// Base of every error the application throws. `message()` is the text a learner may read; it never
// holds a token or signed URL.
class TovanError : public std::exception {
public:
    explicit TovanError(QString message = {}) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const char* what() const noexcept override { return m_utf8.c_str(); }
    virtual QString message() const { return m_message; }

protected:
    void setMessage(QString message)
    {
        m_message = std::move(message);
        m_utf8 = m_message.toStdString();
    }

private:
    QString m_message;
    std::string m_utf8;
};

// A strict JSON decode failed: `keyPath` names where ("questions[3].answer.status").
class DecodingError : public TovanError {
public:
    enum class Kind { dataCorrupted, keyNotFound, valueNotFound, typeMismatch };
    DecodingError(Kind kind, QString keyPath, QString description)
        : TovanError(describe(kind, keyPath, description)), m_kind(kind), m_keyPath(std::move(keyPath)),
          m_description(std::move(description))
    {
    }
    Kind kind() const { return m_kind; }
    QString keyPath() const { return m_keyPath; }
    QString description() const { return m_description; }

private:
    static QString describe(Kind kind, const QString& path, const QString& description);
    Kind m_kind;
    QString m_keyPath;
    QString m_description;
};

// Encoding refused a value JSON cannot hold (NaN, infinity).
class EncodingError : public TovanError {
public:
    using TovanError::TovanError;
};

// The caller's task was cancelled (its stop token fired). Distinct from a transfer cancelled by the
// network layer, which is a TransportError with kind `cancelled`.
class TaskCancelledError : public TovanError {
public:
    TaskCancelledError() : TovanError(QStringLiteral("The operation was cancelled.")) {}
};

// The file a link names is not there: its store holds no such file (404, 410) or handed over an
// empty one. A renewed link reaches the same nothing, so nothing is tried again.
class FileUnavailableError : public TovanError {
public:
    FileUnavailableError() : TovanError(QStringLiteral("The file isn’t available.")) {}
};

// A file whose transfer came whole (its length reached, its coding's check sum right) yet is not
// whole as its format tells (a ZIP whose entries fail their CRC or disagree with its directory, a
// guide that is not UTF-8): the server sent it short or damaged, and nothing of it is kept.
class DamagedFileError : public TovanError {
public:
    DamagedFileError() : TovanError(QStringLiteral("The file arrived incomplete or damaged.")) {}
};

// A file sent in a coding that cannot be undone (an unknown one, or bytes that are not of the one it
// names): asking again brings the same bytes, so nothing is tried again.
class UndecodableFileError : public TovanError {
public:
    UndecodableFileError() : TovanError(QStringLiteral("The file came in a form Tovan can’t read.")) {}
};

// Bytes that the PDF engine cannot open as a PDF. A new link brings the same bytes.
class UnreadablePDFError : public TovanError {
public:
    UnreadablePDFError() : TovanError(QStringLiteral("The file is not a readable PDF.")) {}
};

// URL-loading failures, by the kinds the failure texts tell apart.
class TransportError : public TovanError {
public:
    enum class Kind {
        unknown,
        cancelled,
        timedOut,
        notConnectedToInternet,
        networkConnectionLost,
        dataNotAllowed,
        internationalRoamingOff,
        cannotFindHost,
        cannotConnectToHost,
        secureConnectionFailed,
        badServerResponse,
        badURL,
        dataLengthExceedsMaximum, // the answer is larger than the call accepts
    };
    explicit TransportError(Kind kind, QString detail = {});
    Kind kind() const { return m_kind; }
    QString detail() const { return m_detail; }
    static QString kindName(Kind kind);

private:
    Kind m_kind;
    QString m_detail;
};

} // namespace tovan
