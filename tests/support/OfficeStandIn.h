#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace tovan::test {

// What a stand-in for LibreOffice does when run.
enum class OfficeStandInBehaviour { convert, fail, hang };

// Writes an executable stand-in for soffice into `folder` and returns its path. Every run writes its
// arguments, one a line, to `<folder>/arguments.txt`. `convert` copies `pdf` to `<outdir>/<deck
// name>.pdf`; `fail` exits 1 without writing; `hang` sleeps far longer than any test waits.
inline QString writeOfficeStandIn(const QString& folder, OfficeStandInBehaviour behaviour, const QByteArray& pdf = {})
{
    const QString pdfPath = QDir(folder).filePath(QStringLiteral("standin-source.pdf"));
    if (behaviour == OfficeStandInBehaviour::convert) {
        QFile out(pdfPath);
        if (out.open(QIODevice::WriteOnly))
            out.write(pdf);
    }
    QByteArray script = "#!/bin/sh\n";
    script += "printf '%s\\n' \"$@\" > '" + QDir(folder).filePath(QStringLiteral("arguments.txt")).toUtf8() + "'\n";
    switch (behaviour) {
    case OfficeStandInBehaviour::convert:
        script += "out=''; last=''\n"
                  "while [ $# -gt 0 ]; do\n"
                  "  if [ \"$1\" = --outdir ]; then out=\"$2\"; shift; fi\n"
                  "  last=\"$1\"; shift\n"
                  "done\n"
                  "name=$(basename \"$last\"); name=\"${name%.*}\"\n"
                  "cp '" + pdfPath.toUtf8() + "' \"$out/$name.pdf\"\n";
        break;
    case OfficeStandInBehaviour::fail: script += "exit 1\n"; break;
    case OfficeStandInBehaviour::hang: script += "sleep 600\n"; break;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("soffice-standin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(script);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace tovan::test
