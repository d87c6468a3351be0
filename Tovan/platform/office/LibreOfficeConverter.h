#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>

class QProcess;
class QTemporaryDir;
class QTimer;

namespace tovan {

// One deck's conversion to PDF: running until it ends once, with its outcome.
class OfficeConversion : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        running,
        converted,   // pdfPath holds the PDF
        unavailable, // no LibreOffice on this computer
        failed,      // LibreOffice ran but made no PDF
        timedOut,    // killed after the time-out
    };

    explicit OfficeConversion(QString deckPath, QObject* parent = nullptr);

    const QString& deckPath() const { return m_deckPath; }
    Outcome outcome() const { return m_outcome; }
    bool isRunning() const { return m_outcome == Outcome::running; }
    // Where the PDF lies once converted: beside the deck, same name, ".pdf".
    QString pdfPath() const;

    void finish(Outcome outcome);

Q_SIGNALS:
    // Once, when the outcome is known.
    void finished();

private:
    QString m_deckPath;
    Outcome m_outcome = Outcome::running;
};

struct LibreOfficeConverterOptions {
    QString program;       // empty: soffice, then libreoffice, on PATH
    QString profileFolder; // empty: a private temporary folder of this user
    std::chrono::milliseconds timeout{std::chrono::seconds(120)};
};

// Turns slide decks into PDFs with LibreOffice run headless (`soffice --headless --convert-to pdf`),
// the program given an argument list (never a shell) and a profile folder of its own, private to
// this user. Conversions run one at a time (they share that profile); one that outlasts the time-out
// is killed with everything it started. Each deck is converted once: a PDF already beside it is
// reused, and asking again for a deck being converted, or whose conversion failed, joins that
// conversion. Main thread only.
class LibreOfficeConverter : public QObject {
    Q_OBJECT
public:
    using Options = LibreOfficeConverterOptions;

    explicit LibreOfficeConverter(Options options = Options(), QObject* parent = nullptr);
    ~LibreOfficeConverter() override;

    // The application's converter.
    static LibreOfficeConverter& shared();

    // The program that would run; empty when none is installed.
    QString program() const;
    bool isAvailable() const { return !program().isEmpty(); }

    // The conversion of the deck at `deckPath` (an absolute local path), started, queued or joined.
    // Its outcome may already be known when this returns.
    OfficeConversion* convert(const QString& deckPath);

    // How many times the program was started (for tests).
    int startedCount() const { return m_started; }

private:
    void startNext();
    void processEnded(bool timedOut);

    Options m_options;
    QHash<QString, QPointer<OfficeConversion>> m_conversions;
    QList<QPointer<OfficeConversion>> m_queue;
    QPointer<OfficeConversion> m_current;
    QProcess* m_process = nullptr;
    QTimer* m_timer = nullptr;
    std::unique_ptr<QTemporaryDir> m_outputFolder;
    int m_started = 0;
};

} // namespace tovan
