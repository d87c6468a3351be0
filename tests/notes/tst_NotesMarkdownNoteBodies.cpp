/*
 * Builds the Markdown view from small note texts and checks what its text widgets show and which
 * links it lets out. Two tests read shownText() from the child text views, covering CR LF
 * paragraph breaks and tag-like text in a code span. The link test runs once per row and goes
 * through the view's static opener, which is shared by the whole process and so is reset after
 * each run.
 */
#include "TestRegistry.h"

#include "ui-kit/NotesMarkdownTextView.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanFonts.h"

#include <QTest>
#include <QTextCursor>

// What note bodies from the backend lean on in the one Markdown renderer.
class NotesMarkdownNoteBodies : public QObject {
    Q_OBJECT

private slots:
    // The link test installs an opener that captures a local list by reference, so it must be
    // dropped before a later test could call it.
    void cleanup() { tovan::NotesMarkdownView::setLinkOpener({}); }

    void crlfBodyKeepsItsParagraphs()
    {
        tovan::NotesMarkdownView view(QStringLiteral("First paragraph.\r\n\r\nSecond paragraph.\r\n"), true,
                                      tovan::TovanFonts::font(tovan::TextStyle::body));
        QStringList shown;
        for (auto* text : view.findChildren<tovan::NotesMarkdownTextView*>())
            shown << text->shownText();
        QCOMPARE(shown, (QStringList{"First paragraph.", "Second paragraph."}));
    }

    void tagLikeSpanInCodeStays()
    {
        tovan::NotesMarkdownView view(QStringLiteral("Write `<b>ATP</b>` as is."), true,
                                      tovan::TovanFonts::font(tovan::TextStyle::body));
        const auto texts = view.findChildren<tovan::NotesMarkdownTextView*>();
        // Inline code is part of its paragraph, so one text view holds the whole sentence.
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.first()->shownText(), QStringLiteral("Write <b>ATP</b> as is."));
    }

    void onlyWebLinksOpen_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.org/atp" << true;
        QTest::newRow("http") << "http://example.org/atp" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("tovan") << "tovan://workspace/aaaaaaaa-0000-4000-8000-000000000001" << false;
    }
    void onlyWebLinksOpen()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        QList<QUrl> opened;
        tovan::NotesMarkdownView::setLinkOpener([&](const QUrl& url) { opened.append(url); });
        QCOMPARE(tovan::NotesMarkdownView::openLink(QUrl(link)), opens);
        // The return value alone is not enough: a refused link must also not reach the opener.
        QCOMPARE(opened.size(), opens ? 1 : 0);
    }
};

TOVAN_TEST(NotesMarkdownNoteBodies)
#include "tst_NotesMarkdownNoteBodies.moc"
