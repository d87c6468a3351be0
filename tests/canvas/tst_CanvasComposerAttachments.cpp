/*
 * Checks how a NotebookCanvasModel takes files and screenshots into its list of composer
 * attachments, and the helpers that decode an attachment, word its size and turn a drag into a
 * screenshot crop. Model tests build a fresh Fixture, which joins the model to a fake repository
 * and a temporary folder, then write files there, pass their URLs to the model, wait for the task,
 * and compare the resulting list and mutationError. The decoding, size and geometry tests call
 * free functions and need no model. Most tests are table-driven: a function ending in _data fills
 * the rows, and the function of the same name without that ending runs once for each row.
 */
#include "CanvasModelFixtures.h"
#include "FakeCanvasRepository.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "canvas/model/CanvasAttachmentContent.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/model/ScreenshotSelectionGeometry.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

namespace tovan::composerattachments_test {

// Encodes a small one-colour picture in memory. The 3 by 2 default is what decodeImage later
// compares against, so changing it breaks that test.
QByteArray pngBytes(QSize size = {3, 2})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(20, 120, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG header padded to exactly `size` bytes (the type is told by the name).
QByteArray paddedPng(qint64 size)
{
    QByteArray bytes = pngBytes();
    // The zeros go behind the finished picture, so the bytes still begin as a PNG whatever length
    // is asked for.
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

// A ready-made attachment numbered n, for filling the list without touching the disk. The payload
// AAAA is base64 for three bytes, which agrees with the size of 3.
CanvasQuestionAttachment present(int n)
{
    return CanvasQuestionAttachment{QStringLiteral("file-%1").arg(n), QStringLiteral("a%1.png").arg(n),
                                    QStringLiteral("image/png"), 3, QStringLiteral("data:image/png;base64,AAAA")};
}

// One model with everything it needs, built anew in each test so that no list or error carries
// over. The repository is declared before the model because members are constructed in order and
// the model's constructor is given it.
struct Fixture {
    test::FakeCanvasRepository repository;
    NotebookCanvasModel model{test::notebookUuid(), std::nullopt, std::nullopt, repository, [] { return test::fixedNow(); }};
    QTemporaryDir dir;

    QUrl file(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        // qFatal stops the whole run. QVERIFY can't be used here, since on failure it returns
        // without a value and this function must return a URL.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
        // The file is flushed and closed when f goes out of scope, so its bytes are on disk before
        // a caller attaches it.
        return QUrl::fromLocalFile(f.fileName());
    }
    // Only builds the URL and creates nothing. The folder row also uses it, for a path that does
    // exist by then.
    QUrl missing(const QString& name) const { return QUrl::fromLocalFile(dir.filePath(name)); }
    // Sets the list in one go with ids file-0 to file-(count - 1), which removeAttachment relies
    // on.
    void preload(int count)
    {
        QList<CanvasQuestionAttachment> list;
        for (int i = 0; i < count; ++i)
            list.append(present(i));
        model.setComposerAttachments(list);
    }
    // Waits for the task to end, so the list and the error can be read on the next line.
    void attach(const QList<QUrl>& urls) { test::awaitTask(model.attachFiles(urls)); }
};

} // namespace tovan::composerattachments_test

class CanvasComposerAttachmentsTest : public QObject {
    Q_OBJECT

private slots:
    void attachFilesRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size"); // -1: no file at all, -2: a folder
        QTest::addColumn<int>("attached");
        QTest::addColumn<QString>("error");
        // 2,097,152 bytes, and the limit itself is allowed: a file of that size is attached, one
        // of 2,097,153 is refused.
        const qint64 limit = 2 * 1024 * 1024;
        const QString sizeText = tovan::NotebookCanvasModel::attachmentSizeText();
        const QString typeText = tovan::NotebookCanvasModel::attachmentTypeText();
        QTest::newRow("png at the limit") << "a.png" << limit << 1 << QString();
        QTest::newRow("png one byte over") << "a.png" << limit + 1 << 0 << sizeText;
        // An empty file gets the same text as one that is too large.
        QTest::newRow("empty") << "a.png" << qint64(0) << 0 << sizeText;
        QTest::newRow("jpeg") << "a.jpg" << qint64(40) << 1 << QString();
        QTest::newRow("webp") << "a.webp" << qint64(40) << 1 << QString();
        QTest::newRow("heic") << "a.heic" << qint64(40) << 0 << typeText;
        QTest::newRow("pdf") << "a.pdf" << qint64(40) << 0 << typeText;
        QTest::newRow("unknown type") << "blob" << qint64(40) << 0 << typeText;
        // A path that can't be read as a file, whether absent or a folder, gets an error naming it
        // rather than the size or type text.
        QTest::newRow("missing") << "gone.png" << qint64(-1) << 0
                                 << QStringLiteral("Tovan couldn\u2019t attach gone.png.");
        QTest::newRow("folder") << "shots.png" << qint64(-2) << 0
                                << QStringLiteral("Tovan couldn\u2019t attach shots.png.");
    }
    void attachFilesRefusals()
    {
        using namespace tovan::composerattachments_test;
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(int, attached);
        QFETCH(QString, error);
        Fixture f;
        QUrl url;
        if (size == -1)
            url = f.missing(name);
        else if (size == -2) {
            QVERIFY(QDir(f.dir.path()).mkdir(name));
            url = f.missing(name);
        } else if (name == u"blob")
            url = f.file(name, QByteArray(size, '\x01'));
        else
            url = f.file(name, size == 0 ? QByteArray() : paddedPng(size));
        f.attach({url});
        QCOMPARE(f.model.composerAttachments().size(), attached);
        // No error reads as an empty string here, which is why the accepted rows hold QString().
        QCOMPARE(f.model.mutationError().value_or(QString()), error);
    }

    void attachedRecordHoldsTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mimeType");
        QTest::newRow("png") << "Diagram.png" << "image/png";
        QTest::newRow("jpeg") << "photo.jpeg" << "image/jpeg";
        QTest::newRow("webp") << "scan.webp" << "image/webp";
    }
    void attachedRecordHoldsTheFile()
    {
        using namespace tovan::composerattachments_test;
        QFETCH(QString, name);
        QFETCH(QString, mimeType);
        Fixture f;
        // All three rows write the same PNG bytes, so the expected JPEG and WebP types can only
        // come from the file name.
        const QByteArray bytes = pngBytes();
        f.attach({f.file(name, bytes)});
        QCOMPARE(f.model.composerAttachments().size(), 1);
        const tovan::CanvasQuestionAttachment& a = f.model.composerAttachments().first();
        QVERIFY(a.id.startsWith(QLatin1String("file-")));
        // Five characters of prefix plus 36, the length of a UUID written without braces.
        QCOMPARE(a.id.size(), 5 + 36);
        QCOMPARE(a.id, a.id.toLower());
        QCOMPARE(a.name, name);
        QCOMPARE(a.mimeType, mimeType);
        // The size counts the file's own bytes, not the longer base64 text.
        QCOMPARE(a.size, bytes.size());
        QCOMPARE(a.dataUrl, QStringLiteral("data:") + mimeType + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64()));
        QVERIFY(!f.model.mutationError());
    }

    void countLimit_data()
    {
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("refused");
        // The list holds five. An error is expected only when there is no room at all; when some
        // files fit, the rest are left out silently.
        QTest::newRow("five present") << 5 << 2 << 5 << true;
        QTest::newRow("four present, three offered") << 4 << 3 << 5 << false;
        QTest::newRow("none present, seven offered") << 0 << 7 << 5 << false;
    }
    void countLimit()
    {
        using namespace tovan::composerattachments_test;
        QFETCH(int, present);
        QFETCH(int, offered);
        QFETCH(int, after);
        QFETCH(bool, refused);
        Fixture f;
        f.preload(present);
        QList<QUrl> urls;
        for (int i = 0; i < offered; ++i)
            urls.append(f.file(QStringLiteral("n%1.png").arg(i), pngBytes()));
        f.attach(urls);
        QCOMPARE(f.model.composerAttachments().size(), after);
        QCOMPARE(f.model.mutationError().has_value(), refused);
        // The files that fit are the first ones offered, in order. With four present only n0.png
        // fits (5 - 4 - 1 = 0); with none present the last to fit is n4.png (5 - 0 - 1 = 4).
        if (refused)
            QCOMPARE(*f.model.mutationError(), tovan::NotebookCanvasModel::tooManyAttachmentsText());
        else
            QCOMPARE(f.model.composerAttachments().last().name, QStringLiteral("n%1.png").arg(after - present - 1));
    }

    void mixedBatchKeepsTheLastFailure()
    {
        using namespace tovan::composerattachments_test;
        Fixture f;
        const QUrl good = f.file("good.png", pngBytes());
        // The refused files stop neither each other nor the good file after them, and that later
        // success doesn't clear the error.
        f.attach({good, f.file("paper.pdf", "%PDF-1.4"), f.missing("gone.png"), good});
        QCOMPARE(f.model.composerAttachments().size(), 2);
        // The same file twice gives two entries.
        QVERIFY(f.model.composerAttachments()[0].id != f.model.composerAttachments()[1].id);
        QCOMPARE(*f.model.mutationError(), QStringLiteral("Tovan couldn\u2019t attach gone.png."));
    }

    void remoteAndHugeFilesAreNeverRead()
    {
        using namespace tovan::composerattachments_test;
        Fixture f;
        f.attach({QUrl(QStringLiteral("https://example.org/a.png"))});
        QCOMPARE(*f.model.mutationError(), QStringLiteral("Tovan couldn\u2019t attach a.png."));
        // A sparse 3 GB file: refused by its size, before a byte of it is loaded.
        QFile huge(f.dir.filePath("huge.png"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // 3,221,225,472 bytes is more than a signed 32-bit number holds, so the product is worked
        // out in qint64 and a size cut to an int would show up here.
        QVERIFY(huge.resize(qint64(3) * 1024 * 1024 * 1024));
        huge.close();
        f.attach({QUrl::fromLocalFile(huge.fileName())});
        QCOMPARE(*f.model.mutationError(), tovan::NotebookCanvasModel::attachmentSizeText());
        QVERIFY(f.model.composerAttachments().isEmpty());
    }

    void removeAttachment()
    {
        using namespace tovan::composerattachments_test;
        Fixture f;
        f.preload(3);
        // The spy starts after preload, so only the removals are counted.
        QSignalSpy changes(&f.model, &tovan::NotebookCanvasModel::composerAttachmentsChanged);
        // An unknown id changes nothing and must not announce a change.
        f.model.removeAttachment(QStringLiteral("file-9"));
        QCOMPARE(changes.count(), 0);
        f.model.removeAttachment(QStringLiteral("file-1"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(f.model.composerAttachments().size(), 2);
        QCOMPARE(f.model.composerAttachments()[0].id, QStringLiteral("file-0"));
        QCOMPARE(f.model.composerAttachments()[1].id, QStringLiteral("file-2"));
    }

    void attachScreenshot_data()
    {
        // A size of -1 means the plain small picture, 0 no bytes at all, and any other value a PNG
        // padded to that length.
        QTest::addColumn<int>("present");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        QTest::newRow("attached") << 4 << qint64(-1) << QString();
        QTest::newRow("five present") << 5 << qint64(-1) << tovan::NotebookCanvasModel::tooManyAttachmentsText();
        QTest::newRow("empty") << 0 << qint64(0) << tovan::NotebookCanvasModel::screenshotSizeText();
        QTest::newRow("at the limit") << 0 << qint64(2 * 1024 * 1024) << QString();
        QTest::newRow("over the limit") << 0 << qint64(2 * 1024 * 1024 + 1) << tovan::NotebookCanvasModel::screenshotSizeText();
    }
    void attachScreenshot()
    {
        using namespace tovan::composerattachments_test;
        QFETCH(int, present);
        QFETCH(qint64, size);
        QFETCH(QString, error);
        Fixture f;
        f.preload(present);
        const QByteArray png = size < 0 ? pngBytes() : (size == 0 ? QByteArray() : paddedPng(size));
        // Unlike attachFiles there is no task to wait for: the result is checked straight after
        // the call.
        f.model.attachScreenshot(png, QStringLiteral("Screenshot.png"));
        QCOMPARE(f.model.mutationError().value_or(QString()), error);
        QCOMPARE(f.model.composerAttachments().size(), error.isEmpty() ? present + 1 : present);
        // A refused screenshot adds no entry to look at, and in the rows that start with none
        // last() would be called on an empty list.
        if (!error.isEmpty())
            return;
        const tovan::CanvasQuestionAttachment& a = f.model.composerAttachments().last();
        QVERIFY(a.id.startsWith(QLatin1String("capture-")));
        QCOMPARE(a.id.size(), 8 + 36);
        QCOMPARE(a.id, a.id.toLower());
        QCOMPARE(a.name, QStringLiteral("Screenshot.png"));
        QCOMPARE(a.mimeType, QStringLiteral("image/png"));
        QCOMPARE(a.size, png.size());
        QCOMPARE(a.dataUrl, QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
    }

    void decodeImage_data()
    {
        using namespace tovan::composerattachments_test;
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("dataUrl");
        QTest::addColumn<bool>("decodes");
        // The rows show which part decides: the attachment's own mimeType must name an image type
        // in lower case, while the type written in the data URL's header is not looked at.
        const QString base64 = QString::fromLatin1(pngBytes().toBase64());
        QTest::newRow("valid png") << "image/png" << "data:image/png;base64," + base64 << true;
        QTest::newRow("header names text") << "image/png" << "data:text/plain;base64," + base64 << true;
        // Base64 text has no comma of its own, so nothing here separates header from payload.
        QTest::newRow("no comma") << "image/png" << "data:image/png;base64" + base64 << false;
        // QByteArray::fromBase64 skips characters outside the alphabet by default, so this row and
        // the next hold only while decoding is strict.
        QTest::newRow("line break in the base64")
            << "image/png" << "data:image/png;base64," + base64.left(8) + "\n" + base64.mid(8) << false;
        QTest::newRow("space in the base64") << "image/png" << "data:image/png;base64, " + base64 << false;
        // One character short, the text is no longer a multiple of four long.
        QTest::newRow("unpadded") << "image/png" << "data:image/png;base64," + base64.left(base64.size() - 1) << false;
        // Valid base64, so it gets past that step and fails only when read as a picture.
        QTest::newRow("not an image") << "image/png" << "data:image/png;base64," + QString::fromLatin1(QByteArray("plain words").toBase64()) << false;
        QTest::newRow("non-image type") << "application/pdf" << "data:image/png;base64," + base64 << false;
        QTest::newRow("upper-case type") << "IMAGE/PNG" << "data:image/png;base64," + base64 << false;
        QTest::newRow("empty payload") << "image/png" << "data:image/png;base64," << false;
    }
    void decodeImage()
    {
        QFETCH(QString, mimeType);
        QFETCH(QString, dataUrl);
        QFETCH(bool, decodes);
        // The size of 10 is less than the real PNG's, and the valid rows decode all the same.
        const tovan::CanvasQuestionAttachment a{QStringLiteral("file-1"), QStringLiteral("a.png"), mimeType, 10, dataUrl};
        const QImage image = tovan::attachmentContent::decodeImage(a);
        QCOMPARE(!image.isNull(), decodes);
        if (decodes)
            QCOMPARE(image.size(), QSize(3, 2));
    }

    void overLimitImageIsRefused()
    {
        // A PNG header claiming a 40000 × 40000 picture: past the reader's allocation limit.
        QByteArray png = tovan::composerattachments_test::pngBytes();
        // Bytes 16 to 23 of a PNG hold width and height, four bytes each with the highest first;
        // 0x9c40 is 40000. Eight bytes replace eight, so the offsets used below stay right.
        png.replace(16, 8, QByteArray::fromHex("00009c4000009c40"));
        // A valid IHDR checksum, so that only the picture's size can stop the reader.
        quint32 crc = 0xffffffffu;
        // The checksum covers the chunk's type and its 13 data bytes, 12 to 28, but not the length
        // before them.
        for (const char byte : png.mid(12, 17)) {
            crc ^= quint8(byte);
            // One round for each bit, lowest first. Subtracting the low bit from zero gives all
            // ones when it is set and zero when it isn't, so the polynomial is mixed in only for a
            // set bit.
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xffffffffu;
        // Stored highest byte first: i = 0 shifts by 24 into byte 29, i = 3 shifts by 0 into byte
        // 32.
        for (int i = 0; i < 4; ++i)
            png[29 + i] = char((crc >> (24 - 8 * i)) & 0xff);
        const tovan::CanvasQuestionAttachment a{QStringLiteral("file-1"), QStringLiteral("big.png"), QStringLiteral("image/png"),
                                                png.size(), QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64())};
        // Also a check: QTest fails the test if the expected warning never comes, so a null image
        // for some other reason doesn't pass.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("allocation limit")));
        QVERIFY(tovan::attachmentContent::decodeImage(a).isNull());
    }

    void formattedByteCount_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Units step by 1000, not 1024, so 2,097,152 bytes read as 2.1 MB. KB are whole, MB have
        // up to one decimal and GB up to two, with no trailing zeros. The unit is chosen after
        // rounding: 999,999 bytes would round to 1000 KB and so become 1 MB.
        QTest::newRow("zero") << qint64(0) << "Zero KB";
        QTest::newRow("one") << qint64(1) << "1 byte";
        QTest::newRow("bytes") << qint64(999) << "999 bytes";
        QTest::newRow("one KB") << qint64(1000) << "1 KB";
        QTest::newRow("rounded KB") << qint64(48'600) << "49 KB";
        QTest::newRow("almost a MB") << qint64(999'999) << "1 MB";
        QTest::newRow("two MiB") << qint64(2'097'152) << "2.1 MB";
        QTest::newRow("whole MB") << qint64(3'000'000) << "3 MB";
        QTest::newRow("GB") << qint64(1'250'000'000) << "1.25 GB";
    }
    void formattedByteCount()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(tovan::attachmentContent::formattedByteCount(bytes), text);
    }

    void selectionRect_data()
    {
        QTest::addColumn<QPointF>("origin");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<bool>("capturable");
        // A click spans nothing and gives the default rectangle at (0, 0), not an empty one at
        // (50, 50).
        QTest::newRow("click") << QPointF(50, 50) << QPointF(50, 50) << QRectF() << false;
        QTest::newRow("7.9 wide") << QPointF(50, 50) << QPointF(57.9, 80) << QRectF(50, 50, 7.9, 30) << false;
        QTest::newRow("7.9 high") << QPointF(50, 50) << QPointF(80, 57.9) << QRectF(50, 50, 30, 7.9) << false;
        // Both sides must reach 8 points; the two rows above fall short on one side each.
        QTest::newRow("8 by 8") << QPointF(50, 50) << QPointF(58, 58) << QRectF(50, 50, 8, 8) << true;
        QTest::newRow("dragged up and left") << QPointF(100, 90) << QPointF(40, 30) << QRectF(40, 30, 60, 60) << true;
        // The drag is cut at the 400 by 300 bounds: from 380 to 400 and from 280 to 300 leaves 20
        // by 20.
        QTest::newRow("out past the corner") << QPointF(380, 280) << QPointF(900, 900) << QRectF(380, 280, 20, 20) << true;
        // The size is judged after the cut: 305 points were dragged across, but only 5 lie inside.
        QTest::newRow("clipped too small") << QPointF(395, 100) << QPointF(700, 200) << QRectF(395, 100, 5, 100) << false;
    }
    void selectionRect()
    {
        QFETCH(QPointF, origin);
        QFETCH(QPointF, point);
        QFETCH(QRectF, rect);
        QFETCH(bool, capturable);
        const QRectF spanned = tovan::screenshotSelection::spannedRect(origin, point, QRectF(0, 0, 400, 300));
        QCOMPARE(spanned, rect);
        QCOMPARE(tovan::screenshotSelection::isCapturable(spanned), capturable);
    }

    void cropRect_data()
    {
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QRect>("crop");
        // The view is 400 by 300 points, so an 800 by 600 image has two pixels a point and each
        // number of the area doubles.
        QTest::newRow("scale 2, whole points") << QRectF(10, 20, 100, 50) << QSize(800, 600) << QRect(20, 40, 200, 100);
        QTest::newRow("scale 1") << QRectF(10, 20, 100, 50) << QSize(400, 300) << QRect(10, 20, 100, 50);
        // Edges are rounded, not the size. Across, 10.25 to 110.25 becomes 20.5 to 220.5, widened
        // to 20 and 221, so 201 pixels; down, 41.5 to 141.5 becomes 41 to 142, so 101.
        QTest::newRow("fractions round outward") << QRectF(10.25, 20.75, 100, 50) << QSize(800, 600) << QRect(20, 41, 201, 101);
        // Doubled, the area runs from (700, 500) to (900, 700); the image ends at (800, 600),
        // which leaves 100 by 100.
        QTest::newRow("clipped to the image") << QRectF(350, 250, 100, 100) << QSize(800, 600) << QRect(700, 500, 100, 100);
        QTest::newRow("outside") << QRectF(500, 400, 10, 10) << QSize(800, 600) << QRect();
    }
    void cropRect()
    {
        QFETCH(QRectF, area);
        QFETCH(QSize, image);
        QFETCH(QRect, crop);
        const QRect got = tovan::screenshotSelection::cropRect(area, image, QSizeF(400, 300));
        // Where an empty rectangle lies doesn't matter, so only its emptiness is checked.
        if (crop.isEmpty())
            QVERIFY(got.isEmpty());
        else
            QCOMPARE(got, crop);
    }
};

TOVAN_TEST(CanvasComposerAttachmentsTest)
#include "tst_CanvasComposerAttachments.moc"
