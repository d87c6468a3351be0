#pragma once

// The sanitizer reports of the processes a sanitized run starts (the PDF helper): each child writes
// them to a file of its own in a folder of this run (the sanitizers' log_path, set in the options
// the children inherit) instead of to a standard error that nobody checks, and the run reads them
// back to fail on them. A run without AddressSanitizer starts no sanitized child: nothing is set.
// Header only: the tests and the fuzz targets share it.

#include "sources/model/PDFWorkerProtocol.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tovan::test {

class ChildSanitizerReports {
public:
    // The run's one instance; null when the run is not sanitized or it was never installed.
    static ChildSanitizerReports*& instance()
    {
        static ChildSanitizerReports* current = nullptr;
        return current;
    }

    // Called at the start of main, before any child starts (they read the options at their start).
    static ChildSanitizerReports* install()
    {
        if (!pdfworker::underAddressSanitizer || instance())
            return instance();
        static ChildSanitizerReports reports;
        if (!reports.m_folder.isEmpty())
            instance() = &reports;
        return instance();
    }

    // The reports written since the last call, each as its file's text, and the files removed.
    // The helper's memory limit under AddressSanitizer is the sanitizer's own RSS limit: a helper
    // that reaches it is the limit doing its work (hostile documents are meant to), not a fault.
    QStringList take()
    {
        QStringList reports;
        const QDir folder(m_folder);
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            file.remove();
            if (isMemoryLimit(text))
                continue;
            reports.append(QString::fromLocal8Bit(text));
        }
        return reports;
    }

    // Prints every report left and says whether there was none.
    bool reportAll()
    {
        const QStringList reports = take();
        for (const QString& report : reports)
            std::fprintf(stderr, "A sanitized child process reported:\n%s\n", qPrintable(report));
        if (!reports.isEmpty())
            std::fprintf(stderr, "%d sanitizer report(s) of child processes\n", int(reports.size()));
        std::fflush(stderr);
        return reports.isEmpty();
    }

    static bool isMemoryLimit(const QByteArray& text)
    {
        return text.contains("hard rss limit exhausted") && !text.contains("ERROR: ");
    }

    // Removes the folder (a run that ends with _exit runs no destructor).
    void removeFolder()
    {
        if (!m_folder.isEmpty())
            QDir(m_folder).removeRecursively();
        m_folder.clear();
    }

    ~ChildSanitizerReports() { removeFolder(); }

private:
    ChildSanitizerReports()
    {
        QByteArray folder = qgetenv("TMPDIR");
        if (folder.isEmpty())
            folder = "/tmp";
        folder += "/tovan-child-sanitizer.XXXXXX";
        if (!::mkdtemp(folder.data()))
            return;
        m_folder = QString::fromLocal8Bit(folder);
        // Later options win: the inherited ones stay, the log goes to a file per process id. The
        // children (the PDF helper) never load the web engine, whose frees alone are known to mismatch
        // their sizes: they check them in every run.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
            QByteArray options = qgetenv(name);
            if (!options.isEmpty())
                options += ':';
            if (QByteArray(name) == "ASAN_OPTIONS")
                options += "new_delete_type_mismatch=1:";
            qputenv(name, options + "log_path=" + folder + "/report");
        }
    }

    QString m_folder;
};

} // namespace tovan::test
