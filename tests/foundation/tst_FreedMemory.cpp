#include "TestRegistry.h"

#include "foundation/FreedMemory.h"

#include <QTest>

#include <cstring>
#include <malloc.h>
#include <memory>

using namespace tovan;

class FreedMemoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // After a large block is freed, the next large block freed goes back to the system too instead
    // of staying with the process as free memory (glibc's own rule after a 24 MB block: blocks
    // under 24 MB come from the heap, and 48 MB of free heap stay).
    void largeBlocksFreedGoBackToTheSystem()
    {
        memory::handBackLargeBlocks();
        const auto freeHeld = [] { return mallinfo2().fordblks; };
        const auto useAndFree = [](size_t bytes) {
            std::unique_ptr<char[]> block(new char[bytes]);
            std::memset(block.get(), 1, bytes);
        };
        useAndFree(24u << 20);
        const size_t before = freeHeld();
        useAndFree(16u << 20);
        const size_t after = freeHeld();
        QVERIFY2(after < before + (1u << 20),
                 qPrintable(QStringLiteral("%1 MB more held free").arg(double(after - before) / (1 << 20))));
    }
};

TOVAN_TEST(FreedMemoryTest)
#include "tst_FreedMemory.moc"
