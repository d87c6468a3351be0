#include "MindMapScreenRig.h"
#include "TestRegistry.h"

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::mindmap;

class tst_MindMapMotion : public QObject {
    Q_OBJECT
private Q_SLOTS:
};

TOVAN_TEST(tst_MindMapMotion)
#include "tst_MindMapMotion.moc"
