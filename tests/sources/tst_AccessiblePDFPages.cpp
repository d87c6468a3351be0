/*
 * Checks what a screen reader gets from a PDF view: the document object, its page children and
 * their text. Each test builds a Reader, which shows a view over a four-page document, and asks
 * through QAccessible interfaces. Text comes in two steps: the first request for a page returns an
 * empty string and starts the read, textArrived tells that it is in, and the next request returns
 * it. The event loop has to run in between, with the signal spy already in place.
 */
#include "TestPDF.h"
#include "TestRegistry.h"

#include "sources/model/PDFDocumentLoad.h"
#include "sources/view/AccessiblePDFPages.h"
#include "sources/view/TovanPDFView.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace tst_accessiblepdfpages {

// Four pages; page n names itself.
QList<QStringList> fourPages()
{
    return {{QStringLiteral("Page one opens the study of light.")},
            {QStringLiteral("Page two talks about refraction.")},
            {QStringLiteral("Page three bends the rays.")},
            {QStringLiteral("Page four closes the document.")}};
}

struct Reader {
    TovanPDFView view;
    Reader()
    {
        // A page from makePDF is 612 by 792 points, taller than this view at scale 1.0, so the
        // four pages cannot all be in view.
        view.resize(700, 600);
        view.show();
        const auto loaded = pdfdocument::open(makePDF(fourPages()), false);
        view.setDocument(loaded->document);
        view.setScaleFactor(1.0);
    }
    QAccessibleInterface* face() { return QAccessible::queryAccessibleInterface(&view); }
    // The page objects among the view's children, in order.
    QList<QAccessibleInterface*> pages()
    {
        // Pages are told by role alone; children with another role are passed over. The list holds
        // for the present scroll position and document, so gather it again after goToPage or
        // setDocument.
        QList<QAccessibleInterface*> found;
        QAccessibleInterface* document = face();
        for (int i = 0; i < document->childCount(); ++i)
            if (document->child(i)->role() == QAccessible::StaticText)
                found << document->child(i);
        return found;
    }
    // Doubles as the request for the text: before the page's text is in, the count is 0 and the
    // result empty. A page without a text interface gives an empty string too.
    static QString textOf(QAccessibleInterface* page)
    {
        QAccessibleTextInterface* text = page->textInterface();
        return text ? text->text(0, text->characterCount()) : QString();
    }
};

} // namespace tst_accessiblepdfpages

using namespace tst_accessiblepdfpages;

class tst_AccessiblePDFPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The view is a document with one object per page in view, named by its number; the page's text
    // comes from the helper later, and asking for it returns at once.
    void pagesInViewReadTheirText_data()
    {
        QTest::addColumn<int>("shownPage"); // 0-based
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("first page") << 0 << QStringLiteral("Page 1") << QStringLiteral("Page one opens the study of light.");
        QTest::newRow("third page") << 2 << QStringLiteral("Page 3") << QStringLiteral("Page three bends the rays.");
    }
    void pagesInViewReadTheirText()
    {
        QFETCH(int, shownPage);
        QFETCH(QString, name);
        QFETCH(QString, text);
        Reader reader;
        reader.view.goToPage(shownPage);
        QCOMPARE(reader.face()->role(), QAccessible::Document);
        const QList<QAccessibleInterface*> pages = reader.pages();
        QVERIFY(!pages.isEmpty());
        QVERIFY(pages.size() < 4); // only what is in view
        QAccessibleInterface* page = pages.first();
        QCOMPARE(page->text(QAccessible::Name), name);
        QCOMPARE(page->parent(), reader.face());
        // Parent and child must agree both ways; indexOfChild() gives -1 for an object it does not
        // know.
        QCOMPARE(reader.face()->indexOfChild(page) >= 0, true);
        QVERIFY(page->state().readOnly);
        QVERIFY(page->rect().intersects(QRect(reader.view.viewport()->mapToGlobal(QPoint(0, 0)),
                                              reader.view.viewport()->size())));
        // Not in yet: nothing waited for the helper.
        QSignalSpy arrived(&PDFPageTextReader::of(reader.view), &PDFPageTextReader::textArrived);
        QCOMPARE(Reader::textOf(page), QString());
        QTRY_VERIFY(!arrived.isEmpty());
        // The signal carries the 0-based page: 2 for the page named "Page 3".
        QCOMPARE(arrived.first().first().toInt(), shownPage);
        QCOMPARE(Reader::textOf(page).simplified(), text);
        QCOMPARE(page->text(QAccessible::Value).simplified(), text);
        // The count covers the text as extracted, so it is held against the string before
        // simplified() folds its white space.
        QCOMPARE(page->textInterface()->characterCount(), int(Reader::textOf(page).size()));
        // Asked once: reading again asks the helper for nothing.
        Reader::textOf(page);
        // Delivers what is already queued, so that a repeated answer waiting there would raise the
        // count above 1.
        QCoreApplication::processEvents();
        QCOMPARE(arrived.size(), 1);
    }

    // Scrolling changes which pages are children; a new document forgets the old texts.
    void scrollingAndANewDocumentFollowTheView()
    {
        Reader reader;
        QCOMPARE(reader.pages().first()->text(QAccessible::Name), QStringLiteral("Page 1"));
        reader.view.goToPage(3);
        const QList<QAccessibleInterface*> pages = reader.pages();
        // Page four ends the document, so page three may still show above it: the page asked for
        // is the last child here, not the first.
        QCOMPARE(pages.last()->text(QAccessible::Name), QStringLiteral("Page 4"));
        for (QAccessibleInterface* page : pages)
            QVERIFY(page->text(QAccessible::Name) != QStringLiteral("Page 1"));
        QSignalSpy arrived(&PDFPageTextReader::of(reader.view), &PDFPageTextReader::textArrived);
        Reader::textOf(pages.last());
        QTRY_VERIFY(!arrived.isEmpty());
        QCOMPARE(Reader::textOf(pages.last()).simplified(), QStringLiteral("Page four closes the document."));

        const auto other = pdfdocument::open(makePDF({{QStringLiteral("Another book entirely.")}}), false);
        reader.view.setDocument(other->document);
        const QList<QAccessibleInterface*> now = reader.pages();
        QCOMPARE(now.size(), 1);
        QCOMPARE(now.first()->text(QAccessible::Name), QStringLiteral("Page 1"));
        // The spy still holds page four's arrival; left there, it would end the wait below before
        // the new text is in.
        arrived.clear();
        QCOMPARE(Reader::textOf(now.first()), QString());
        QTRY_VERIFY(!arrived.isEmpty());
        QCOMPARE(Reader::textOf(now.first()).simplified(), QStringLiteral("Another book entirely."));
    }
};

TOVAN_TEST(tst_AccessiblePDFPages)
#include "tst_AccessiblePDFPages.moc"
