/*
 * Checks the name that the accessibility layer reports for a text field once AccessibleFieldNames
 * is installed. Each row picks a kind of field, a placeholder and perhaps an explicit name; the
 * test builds that field in a shown window and asks its accessible interface what a reader would
 * hear.
 */
#include "TestRegistry.h"

#include "ui-kit/AccessibleFieldNames.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

using namespace tovan;

class AccessibleFieldNamesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What a screen reader hears for a field, as the accessibility layer reports it.
    void fieldsAreNamed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("heard");
        QTest::newRow("a search field") << "line" << "Search the transcript" << "" << "Search the transcript";
        // The mark at the end is dropped from the name: "Search…" on screen is heard as "Search".
        QTest::newRow("an ellipsis is not read") << "line" << "Search…" << "" << "Search";
        QTest::newRow("a given name stays") << "line" << "Type here" << "Workspace name" << "Workspace name";
        QTest::newRow("a text box") << "plain" << "Add a comment" << "" << "Add a comment";
        QTest::newRow("a rich text box") << "rich" << "Your answer" << "" << "Your answer";
        QTest::newRow("no placeholder, no name") << "line" << "" << "" << "";
    }
    void fieldsAreNamed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, placeholder);
        QFETCH(QString, given);
        QFETCH(QString, heard);
        // Installed before the field exists, and once more for each row, so repeated calls must
        // leave the result the same.
        AccessibleFieldNames::install();
        QWidget window;
        QWidget* field = nullptr;
        if (kind == QLatin1String("plain")) {
            auto* edit = new QPlainTextEdit(&window);
            edit->setPlaceholderText(placeholder);
            field = edit;
        } else if (kind == QLatin1String("rich")) {
            auto* edit = new QTextEdit(&window);
            edit->setPlaceholderText(placeholder);
            field = edit;
        } else {
            auto* edit = new QLineEdit(&window);
            edit->setPlaceholderText(placeholder);
            field = edit;
        }
        // An empty entry leaves the accessible name unset, so those rows show what the placeholder
        // alone gives.
        if (!given.isEmpty())
            field->setAccessibleName(given);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(field);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), heard);
        // Naming a field must not change its role.
        QCOMPARE(face->role(), QAccessible::EditableText);
    }
};

TOVAN_TEST(AccessibleFieldNamesTest)
#include "tst_AccessibleFieldNames.moc"
