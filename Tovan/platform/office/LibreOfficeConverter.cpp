/*
 * Converts decks to PDF by running LibreOffice as a child process, one deck at a time. convert()
 * hands out one conversion object per path, settles at once what needs no process and queues the
 * rest. startNext() takes the head of the queue and launches the program into a temporary folder;
 * processEnded() is where a normal end, a failed start and a time-out meet, and it moves the PDF
 * into place, reports the outcome and starts the next. A non-null m_process means busy.
 */
#include "platform/office/LibreOfficeConverter.h"

#include "foundation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

namespace tovan {

namespace {
Q_LOGGING_CATEGORY(lcOffice, "Tovan.Office")
}

OfficeConversion::OfficeConversion(QString deckPath, QObject* parent) : QObject(parent), m_deckPath(std::move(deckPath))
{
}

QString OfficeConversion::pdfPath() const
{
    // completeBaseName() drops just the last suffix, so "week.1.pptx" becomes "week.1.pdf".
    // processEnded() looks for LibreOffice's output under the same name.
    const QFileInfo deck(m_deckPath);
    return deck.absoluteDir().filePath(deck.completeBaseName() + QStringLiteral(".pdf"));
}

void OfficeConversion::finish(Outcome outcome)
{
    // The first outcome stands: later calls are ignored, which keeps finished() to one emission.
    // The outcome is stored before the signal, so slots can read it.
    if (m_outcome != Outcome::running || outcome == Outcome::running)
        return;
    m_outcome = outcome;
    emit finished();
}

LibreOfficeConverter::LibreOfficeConverter(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
}

LibreOfficeConverter::~LibreOfficeConverter()
{
    if (m_process) {
        // waitForFinished() below can emit finished(), which would otherwise call processEnded()
        // on an object being destroyed.
        m_process->disconnect(this);
#ifdef Q_OS_UNIX
        // A negative pid addresses the process group, which setsid() in the child gave the same
        // number as its pid. The guard matters because kill(0) would signal this application's own
        // group.
        if (m_process->processId() > 0)
            ::kill(-pid_t(m_process->processId()), SIGKILL);
#endif
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

LibreOfficeConverter& LibreOfficeConverter::shared()
{
    // Allocated once and not deleted, so the destructor does not run for it at exit.
    static LibreOfficeConverter* converter = new LibreOfficeConverter();
    return *converter;
}

QString LibreOfficeConverter::program() const
{
    // A configured program is the sole candidate: if it is not executable the result is empty,
    // with no search of PATH.
    if (!m_options.program.isEmpty())
        return QFileInfo(m_options.program).isExecutable() ? m_options.program : QString();
    for (const QString& name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

OfficeConversion* LibreOfficeConverter::convert(const QString& deckPath)
{
    // The absolute path is the key under which later requests find the same conversion. An
    // unavailable or timed-out outcome is also returned again rather than retried.
    const QString key = QFileInfo(deckPath).absoluteFilePath();
    if (const QPointer<OfficeConversion> known = m_conversions.value(key)) {
        // A PDF that went away since is made again.
        if (known->outcome() != OfficeConversion::Outcome::converted || QFileInfo::exists(known->pdfPath()))
            return known;
    }
    auto* conversion = new OfficeConversion(key, this);
    m_conversions.insert(key, conversion);
    // size() is 0 for a missing file, so this tests for existence and rejects an empty PDF in one
    // go. It comes before the checks on deck and program, so a finished PDF is served even without
    // LibreOffice. finished() is emitted here before the caller can connect; the caller must look
    // at outcome() first.
    if (QFileInfo(conversion->pdfPath()).size() > 0) {
        conversion->finish(OfficeConversion::Outcome::converted);
        return conversion;
    }
    if (!QDir::isAbsolutePath(deckPath) || !QFileInfo(deckPath).isFile()) {
        conversion->finish(OfficeConversion::Outcome::failed);
        return conversion;
    }
    if (!isAvailable()) {
        conversion->finish(OfficeConversion::Outcome::unavailable);
        return conversion;
    }
    m_queue.append(conversion);
    // Started from the event loop, so the caller can connect first.
    QTimer::singleShot(0, this, [this] { startNext(); });
    return conversion;
}

void LibreOfficeConverter::startNext()
{
    // The running conversion calls startNext() again from processEnded(), so returning here loses
    // nothing from the queue.
    if (m_process)
        return;
    // An entry turns null when its conversion object was deleted while waiting.
    while (!m_queue.isEmpty() && !m_queue.constFirst())
        m_queue.removeFirst();
    if (m_queue.isEmpty())
        return;
    m_current = m_queue.takeFirst();

    // Looked up again because the program may have gone since convert() queued the deck.
    const QString executable = program();
    const QString profile =
        m_options.profileFolder.isEmpty() ? files::temporaryFolder(QStringLiteral("office-profile")) : m_options.profileFolder;
    files::ensurePrivateFolder(profile);
    // The PDF is written into a private folder beside the deck and moved into place whole.
    const QFileInfo deck(m_current->deckPath());
    // Being beside the deck keeps the folder on the same file system, so the later rename needs no
    // copying. A folder that cannot be written makes this invalid, and the conversion fails.
    m_outputFolder = std::make_unique<QTemporaryDir>(deck.absoluteDir().filePath(QStringLiteral(".pdf-XXXXXX")));
    if (executable.isEmpty() || !m_outputFolder->isValid()) {
        m_outputFolder.reset();
        m_current->finish(executable.isEmpty() ? OfficeConversion::Outcome::unavailable : OfficeConversion::Outcome::failed);
        m_current.clear();
        startNext();
        return;
    }

    m_process = new QProcess(this);
    m_process->setProgram(executable);
    // UserInstallation expects a URL, hence the encoding of spaces and the like. The separate
    // profile also keeps the request from being handed to a LibreOffice the user already has open.
    m_process->setArguments({
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
        QStringLiteral("--headless"),
        QStringLiteral("--invisible"),
        QStringLiteral("--nologo"),
        QStringLiteral("--nodefault"),
        QStringLiteral("--norestore"),
        QStringLiteral("--nolockcheck"),
        QStringLiteral("--convert-to"),
        QStringLiteral("pdf"),
        QStringLiteral("--outdir"),
        m_outputFolder->path(),
        deck.absoluteFilePath(),
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Selects LibreOffice's rendering backend that needs no display.
    environment.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("svp"));
    m_process->setProcessEnvironment(environment);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_UNIX
    // Its own process group, so a time-out ends the helpers it starts as well.
    m_process->setChildProcessModifier([] { ::setsid(); });
#endif
    // A failed start emits errorOccurred() without finished(), so both are connected. A crash
    // emits both, and is left to finished().
    connect(m_process, &QProcess::finished, this, [this] { processEnded(false); });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            processEnded(false);
    });
    // As a child of the process, the timer is deleted along with it.
    m_timer = new QTimer(m_process);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { processEnded(true); });
    ++m_started;
    m_timer->start(m_options.timeout);
    m_process->start();
}

void LibreOfficeConverter::processEnded(bool timedOut)
{
    QProcess* process = m_process;
    if (!process)
        return;
    // Cleared first, so a second call finds null and returns: an end and a time-out cannot both be
    // handled. Disconnecting then keeps waitForFinished() from re-entering.
    m_process = nullptr;
    process->disconnect(this);
    if (timedOut) {
#ifdef Q_OS_UNIX
        if (process->processId() > 0)
            ::kill(-pid_t(process->processId()), SIGKILL);
#endif
        process->kill();
        process->waitForFinished(2000);
    }
    const bool started = process->error() != QProcess::FailedToStart;
    const QByteArray output = started && !timedOut ? process->readAll() : QByteArray();
    // Deletion is deferred because this may be running inside a signal of the process, and
    // exitCode() is still read below.
    process->deleteLater();

    OfficeConversion::Outcome outcome = OfficeConversion::Outcome::failed;
    if (timedOut) {
        outcome = OfficeConversion::Outcome::timedOut;
    } else if (!started) {
        outcome = OfficeConversion::Outcome::unavailable;
    } else if (m_current && m_outputFolder) {
        const QFileInfo deck(m_current->deckPath());
        const QString made = QDir(m_outputFolder->path()).filePath(deck.completeBaseName() + QStringLiteral(".pdf"));
        const QString destination = m_current->pdfPath();
        // The file decides, not the exit code, which is merely logged.
        if (QFileInfo(made).size() > 0) {
            // QFile::rename() does not overwrite, so an old file has to go first.
            QFile::remove(destination);
            if (QFile::rename(made, destination)) {
                QFile::setPermissions(destination, files::privateFile);
                outcome = OfficeConversion::Outcome::converted;
            }
        }
        if (outcome != OfficeConversion::Outcome::converted)
            qCWarning(lcOffice) << "LibreOffice made no PDF; exit code" << process->exitCode() << output.left(400);
    }
    // Deletes the temporary folder with whatever is left in it, so it must follow the rename.
    m_outputFolder.reset();
    // The conversion may have been deleted during the run, hence the QPointer. m_current is
    // cleared before finish(), whose slots may call convert(); a deck queued there can be picked
    // up by the startNext() below.
    const QPointer<OfficeConversion> current = m_current;
    m_current.clear();
    if (current)
        current->finish(outcome);
    startNext();
}

} // namespace tovan
