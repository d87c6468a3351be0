/*
 * Feeds hand-built LeakSanitizer text to leaksThatFail and compares how many leaks come back as
 * failures. leakBlock writes one block with the allocator in its `#1` frame, and the data table
 * joins such blocks into a report or leaves the report out. A leak allocated in the web engine's
 * library passes; where leaks are known but the report is missing, empty or names none, one
 * failure is still expected.
 */
#include "OwnLeakCheck.h"
#include "TestRegistry.h"

#include <QTest>

#include <optional>

namespace ownleakchecktest {
// A leak as LeakSanitizer reports it, allocated by the frame `#1` names.
QByteArray leakBlock(const char* kind, const char* allocatedBy)
{
    return QByteArray(kind) + " leak of 64 byte(s) in 1 object(s) allocated from:\n"
           "    #0 0x7f00 in operator new(unsigned long) (/usr/lib/x86_64-linux-gnu/libasan.so.8+0xdb)\n"
           "    #1 0x7f01 in " + allocatedBy + "\n"
           "    #2 0x7f02 in main (/work/build/tests/tst_app+0x1234)\n";
}
} // namespace ownleakchecktest

Q_DECLARE_METATYPE(std::optional<QByteArray>)

// What the sanitized suite's own leak check counts against a test run.
class OwnLeakCheckTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyTheWebEnginesOwnLeaksPass_data()
    {
        using namespace ownleakchecktest;
        const QByteArray engine = leakBlock("Direct", "(/usr/lib/x86_64-linux-gnu/libQt6WebEngineCore.so.6+0x42)");
        const QByteArray ours = leakBlock("Indirect", "tovan::SourceReaderView::SourceReaderView() (/work/build/Tovan/libtovan_core.so+0x99)");
        QTest::addColumn<bool>("leaked");
        QTest::addColumn<std::optional<QByteArray>>("report");
        QTest::addColumn<int>("failing");
        QTest::newRow("no leak") << false << std::optional<QByteArray>() << 0;
        QTest::newRow("the web engine's own") << true << std::optional(engine) << 0;
        // Each block ends in a newline, so the added one puts a blank line between them. Only the
        // second block counts, hence 1.
        QTest::newRow("one of ours beside the web engine's") << true << std::optional(engine + "\n" + ours) << 1;
        // No value means the report was not read; the next row's QByteArray() is a report that was
        // read and is empty.
        QTest::newRow("leaks, and the report could not be read") << true << std::optional<QByteArray>() << 1;
        QTest::newRow("leaks, and an empty report") << true << std::optional(QByteArray()) << 1;
        QTest::newRow("leaks, and a report that names none") << true << std::optional(QByteArray("SUMMARY: something else\n")) << 1;
    }
    void onlyTheWebEnginesOwnLeaksPass()
    {
        QFETCH(bool, leaked);
        QFETCH(std::optional<QByteArray>, report);
        QFETCH(int, failing);
        const QList<QByteArray> fail = tovan::test::leaksThatFail(leaked, report);
        QVERIFY2(fail.size() == failing, fail.join("\n\n").constData());
    }
};

TOVAN_TEST(OwnLeakCheckTest)
#include "tst_OwnLeakCheck.moc"
