#pragma once

// Long texts for text boxes, how they go in as a learner puts them there (pasted, dropped), and how
// much of one a text box's layout has laid out: the work a window spends on a text before it
// answers again, counted instead of timed.

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QMetaType>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QString>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace tovan::test {

// `piece` repeated to exactly `length` units.
inline QString repeatedText(const QString& piece, qsizetype length)
{
    QString out;
    out.reserve(length + piece.size());
    while (out.size() < length)
        out += piece;
    out.truncate(length);
    return out;
}

// How many characters of the document its layout has laid out in lines.
inline qsizetype laidOutCharacters(const QTextDocument* document)
{
    qsizetype laidOut = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
            const QTextLine last = layout->lineAt(layout->lineCount() - 1);
            laidOut += last.textStart() + last.textLength();
        }
    return laidOut;
}

// How a learner puts a text into a box: Ctrl+V with the text on the clipboard, or dragged in from
// another program and dropped where the cursor is.
enum class Insertion { pastedByKeys, dropped };

} // namespace tovan::test

Q_DECLARE_METATYPE(tovan::test::Insertion)

namespace tovan::test {

inline void insertAsALearnerDoes(QPlainTextEdit* box, const QString& text, Insertion how)
{
    if (how == Insertion::pastedByKeys) {
        QApplication::clipboard()->setText(text);
        box->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        return;
    }
    QMimeData data;
    data.setText(text);
    const QPoint at = box->cursorRect().center();
    QWidget* target = box->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

// The texts too long to lay out at once that a learner pastes or drops, as rows of the columns
// "inserted" and "how".
inline void addLongInsertionRows()
{
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<Insertion>("how");
    const QString unbroken = repeatedText(QStringLiteral("Zm9vYmFyYmF6cXV4"), 600'000);
    const QString words = repeatedText(QStringLiteral("light bends around the lens "), 600'000);
    QTest::newRow("600,000 characters on one unbroken line, pasted") << unbroken << Insertion::pastedByKeys;
    QTest::newRow("600,000 characters of words, pasted") << words << Insertion::pastedByKeys;
    QTest::newRow("600,000 characters of words, dropped") << words << Insertion::dropped;
    QTest::newRow("30,000 characters on one line, pasted") << unbroken.left(30'000) << Insertion::pastedByKeys;
}

} // namespace tovan::test
