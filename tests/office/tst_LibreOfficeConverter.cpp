#include "OfficeStandIn.h"
#include "TestPDF.h"
#include "TestRegistry.h"

#include "platform/office/LibreOfficeConverter.h"

#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace libreofficeconvertertest {
using namespace tovan;
using Outcome = OfficeConversion::Outcome;
using test::OfficeStandInBehaviour;

QString libreOfficeConverterWriteDeck(const QString& folder, const QString& name, const QByteArray& bytes = "deck")
{
    // The path is returned even when the file cannot be opened, so a failed write shows up later,
    // in the conversion.
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// A one-slide presentation as a single flat XML file, which LibreOffice reads directly.
QByteArray libreOfficeConverterFlatPresentation()
{
    // "Cell walls" is the text realConversion() looks for in the finished PDF, so the two have to
    // change together.
    return "<?xml version='1.0' encoding='UTF-8'?>\n"
           "<office:document xmlns:office='urn:oasis:names:tc:opendocument:xmlns:office:1.0'"
           " xmlns:draw='urn:oasis:names:tc:opendocument:xmlns:drawing:1.0'"
           " xmlns:text='urn:oasis:names:tc:opendocument:xmlns:text:1.0'"
           " xmlns:svg='urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0'"
           " office:version='1.2' office:mimetype='application/vnd.oasis.opendocument.presentation'>"
           "<office:body><office:presentation><draw:page draw:name='One'>"
           "<draw:frame svg:x='2cm' svg:y='2cm' svg:width='20cm' svg:height='3cm'>"
           "<draw:text-box><text:p>Cell walls</text:p></draw:text-box></draw:frame>"
           "</draw:page></office:presentation></office:body></office:document>\n";
}

// QTest runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. The moc include at the end of the source is needed because a Q_OBJECT class is
// declared in a .cpp.
class LibreOfficeConverterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void standInRuns_data()
    {
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<int>("outcome");
        QTest::newRow("converts") << int(OfficeStandInBehaviour::convert) << int(Outcome::converted);
        QTest::newRow("fails") << int(OfficeStandInBehaviour::fail) << int(Outcome::failed);
        QTest::newRow("stalls past the time-out") << int(OfficeStandInBehaviour::hang) << int(Outcome::timedOut);
    }
    void standInRuns()
    {
        QFETCH(int, behaviour);
        QFETCH(int, outcome);
        QTemporaryDir dir;
        const QString program = test::writeOfficeStandIn(dir.path(), OfficeStandInBehaviour(behaviour),
                                                         test::makePDF({{QStringLiteral("Slide one")}}));
        const QString profile = dir.filePath(QStringLiteral("profile"));
        LibreOfficeConverter converter({program, profile, std::chrono::milliseconds(400)});
        const QString deck = libreOfficeConverterWriteDeck(dir.path(), QStringLiteral("0a1b.pptx"));
        OfficeConversion* conversion = converter.convert(deck);
        // Still running here means finished has not been missed by the spy, which can only be
        // attached once convert() has returned the object.
        QVERIFY(conversion->isRunning());
        QSignalSpy finished(conversion, &OfficeConversion::finished);
        QTRY_VERIFY_WITH_TIMEOUT(!conversion->isRunning(), 20000);
        QCOMPARE(int(conversion->outcome()), outcome);
        QCOMPARE(finished.size(), 1);
        // The PDF takes the deck's name with the suffix changed, 0a1b.pptx to 0a1b.pdf, and the
        // path is filled in for failed and timed-out runs too. Only a converted row may have a
        // file there.
        QCOMPARE(conversion->pdfPath(), dir.filePath(QStringLiteral("0a1b.pdf")));
        QCOMPARE(QFileInfo::exists(conversion->pdfPath()), outcome == int(Outcome::converted));
        // Nothing is left of the conversion's own folder beside the deck.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral(".pdf-*")}, QDir::AllEntries | QDir::Hidden), QStringList());

        QFile arguments(dir.filePath(QStringLiteral("arguments.txt")));
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        const QStringList args = QString::fromUtf8(arguments.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(args.first(), QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString());
        QVERIFY(args.contains(QStringLiteral("--headless")));
        // indexOf() gives -1 for a missing flag, and index 0 is the profile argument, so a valid
        // position is above 0. The format has to be the very next argument.
        const qsizetype convertTo = args.indexOf(QStringLiteral("--convert-to"));
        QVERIFY(convertTo > 0);
        QCOMPARE(args.at(convertTo + 1), QStringLiteral("pdf"));
        QCOMPARE(args.last(), deck);
        QCOMPARE(QFileInfo(profile).permissions() & QFileDevice::ReadOther, QFileDevice::Permissions());
    }

    void missingProgramIsUnavailable()
    {
        QTemporaryDir dir;
        LibreOfficeConverter converter({dir.filePath(QStringLiteral("no-such-soffice")), {}, std::chrono::seconds(5)});
        QVERIFY(!converter.isAvailable());
        // The outcome is read without waiting, so a conversion that cannot start must be settled
        // by the time convert() returns.
        OfficeConversion* conversion = converter.convert(libreOfficeConverterWriteDeck(dir.path(), QStringLiteral("d.pptx")));
        QCOMPARE(conversion->outcome(), Outcome::unavailable);
        QCOMPARE(converter.startedCount(), 0);
    }

    void eachDeckIsConvertedOnce()
    {
        QTemporaryDir dir;
        const QString program = test::writeOfficeStandIn(dir.path(), OfficeStandInBehaviour::convert,
                                                         test::makePDF({{QStringLiteral("Slide one")}}));
        LibreOfficeConverter converter({program, dir.filePath(QStringLiteral("profile")), std::chrono::seconds(20)});
        const QString deck = libreOfficeConverterWriteDeck(dir.path(), QStringLiteral("deck.pptx"));
        OfficeConversion* first = converter.convert(deck);
        // The event loop has not run since the first call, so the conversion is still under way
        // and the same object must come back.
        QCOMPARE(converter.convert(deck), first); // joined while running
        QTRY_VERIFY_WITH_TIMEOUT(!first->isRunning(), 20000);
        QCOMPARE(converter.convert(deck), first); // the PDF is reused
        QCOMPARE(converter.startedCount(), 1);

        // A PDF already beside the deck is taken as it is.
        LibreOfficeConverter fresh({program, dir.filePath(QStringLiteral("profile")), std::chrono::seconds(20)});
        // This converter has no memory of the earlier run, so only the PDF on disk can explain a
        // converted outcome with nothing started.
        QCOMPARE(fresh.convert(deck)->outcome(), Outcome::converted);
        QCOMPARE(fresh.startedCount(), 0);

        // A PDF deleted since is made again.
        QVERIFY(QFile::remove(first->pdfPath()));
        OfficeConversion* again = converter.convert(deck);
        QVERIFY(again != first);
        QTRY_VERIFY_WITH_TIMEOUT(!again->isRunning(), 20000);
        QCOMPARE(again->outcome(), Outcome::converted);
        QCOMPARE(converter.startedCount(), 2);
    }

    void aFailedDeckIsNotTriedAgain()
    {
        QTemporaryDir dir;
        const QString program = test::writeOfficeStandIn(dir.path(), OfficeStandInBehaviour::fail);
        LibreOfficeConverter converter({program, dir.filePath(QStringLiteral("profile")), std::chrono::seconds(20)});
        const QString deck = libreOfficeConverterWriteDeck(dir.path(), QStringLiteral("deck.pptx"));
        OfficeConversion* first = converter.convert(deck);
        QTRY_VERIFY_WITH_TIMEOUT(!first->isRunning(), 20000);
        // No PDF exists here either, yet nothing is started: a remembered failure is answered with
        // the same object, unlike a success whose PDF has gone.
        QCOMPARE(converter.convert(deck), first);
        QCOMPARE(converter.startedCount(), 1);
    }

    void decksWaitTheirTurn()
    {
        QTemporaryDir dir;
        const QString program = test::writeOfficeStandIn(dir.path(), OfficeStandInBehaviour::convert,
                                                         test::makePDF({{QStringLiteral("Slide one")}}));
        LibreOfficeConverter converter({program, dir.filePath(QStringLiteral("profile")), std::chrono::seconds(20)});
        OfficeConversion* a = converter.convert(libreOfficeConverterWriteDeck(dir.path(), QStringLiteral("a.pptx")));
        OfficeConversion* b = converter.convert(libreOfficeConverterWriteDeck(dir.path(), QStringLiteral("b.ppt")));
        bool bothRunning = false;
        // The count is read while a's finished signal is being delivered: 1 means b was still
        // waiting, 2 means it was started too early. The converter therefore has to emit finished
        // before it starts the next deck.
        connect(a, &OfficeConversion::finished, this, [&] { bothRunning = converter.startedCount() > 1; });
        QTRY_VERIFY_WITH_TIMEOUT(!a->isRunning() && !b->isRunning(), 20000);
        QVERIFY(!bothRunning);
        QCOMPARE(a->outcome(), Outcome::converted);
        QCOMPARE(b->outcome(), Outcome::converted);
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("b.pdf"))));
    }

    void aMissingDeckFails()
    {
        QTemporaryDir dir;
        const QString program = test::writeOfficeStandIn(dir.path(), OfficeStandInBehaviour::convert, "x");
        LibreOfficeConverter converter({program, {}, std::chrono::seconds(5)});
        // A missing deck counts as failed, not unavailable, since the program itself exists. It is
        // settled at once and never reaches the program.
        QCOMPARE(converter.convert(dir.filePath(QStringLiteral("gone.pptx")))->outcome(), Outcome::failed);
        QCOMPARE(converter.startedCount(), 0);
    }

    // LibreOffice itself, where it is installed: a deck it wrote from a one-slide presentation.
    void realConversion()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice is not installed");
        QTemporaryDir dir;
        const QString flat = libreOfficeConverterWriteDeck(dir.path(), QStringLiteral("slides.fodp"),
                                                           libreOfficeConverterFlatPresentation());
        const QString profile = dir.filePath(QStringLiteral("profile"));
        QProcess make;
        make.setProcessEnvironment([] {
            // Starting from the system environment keeps PATH and the rest; only the display
            // backend is replaced, by the one that needs no screen.
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("svp"));
            return e;
        }());
        make.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                             QStringLiteral("--headless"),
                             QStringLiteral("--infilter=OpenDocument Presentation Flat XML"),
                             QStringLiteral("--convert-to"), QStringLiteral("pptx"),
                             QStringLiteral("--outdir"), dir.path(), flat});
        QVERIFY(make.waitForFinished(180000));
        const QString deck = dir.filePath(QStringLiteral("slides.pptx"));
        // The program can exit without writing a deck, so the file is what is checked, and the
        // program's output becomes the failure message.
        QVERIFY2(QFileInfo::exists(deck), make.readAll().constData());

        // The empty program path leaves the converter to find LibreOffice itself. The profile is
        // reused only after the first process has ended, as two running instances cannot share
        // one.
        LibreOfficeConverter converter({{}, profile, std::chrono::seconds(180)});
        QVERIFY(converter.isAvailable());
        OfficeConversion* conversion = converter.convert(deck);
        // The wait is longer than the converter's 180 s limit, so a stall is reported as an
        // outcome and not as a failed wait.
        QTRY_VERIFY_WITH_TIMEOUT(!conversion->isRunning(), 200000);
        QCOMPARE(conversion->outcome(), Outcome::converted);
        QPdfDocument pdf;
        QCOMPARE(pdf.load(conversion->pdfPath()), QPdfDocument::Error::None);
        QCOMPARE(pdf.pageCount(), 1);
        QVERIFY(pdf.getAllText(0).text().contains(QStringLiteral("Cell walls")));
    }
};

TOVAN_TEST(LibreOfficeConverterTest)
} // namespace libreofficeconvertertest

#include "tst_LibreOfficeConverter.moc"
