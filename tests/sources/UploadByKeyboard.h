#pragma once

#include "FocusInSight.h"
#include "TestPatience.h"

#include "sources/model/SourceUploadModel.h"
#include "sources/view/SourceUploadParts.h"
#include "sources/view/SourceUploadView.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace tovan::test {

// A key as the window system delivers it: to the active window, and there to its focus.
inline void pressInWindow(QWidget* window, Qt::Key key)
{
    QTest::keyClick(window->windowHandle(), key);
}

// As a learner picks a file by keyboard in the file dialog that opens next: the path typed into its
// name field, then Return. `fault` says what went wrong (no dialog, or one that stayed open and was
// closed here so that the test goes on).
inline void pickInTheNextFileDialogByKeyboard(const QString& path, QString* fault)
{
    QTimer::singleShot(0, qApp, [path, fault] {
        QPointer<QFileDialog> dialog;
        const auto find = [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(window); d && d->isVisible())
                    dialog = d;
            return !dialog.isNull();
        };
        if (!QTest::qWaitFor(find, tryPatienceMs) || !QTest::qWaitForWindowActive(dialog, tryPatienceMs)) {
            *fault = QStringLiteral("the file dialog never took the keyboard");
            if (dialog)
                dialog->reject();
            return;
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name || !QTest::qWaitFor([&] { return name->hasFocus(); }, tryPatienceMs)) {
            *fault = QStringLiteral("the file dialog's name field has no focus");
            dialog->reject();
            return;
        }
        for (const QChar c : path)
            QTest::keyClick(dialog->windowHandle(), c.toLatin1());
        // A Return that only takes the name the completer offers is followed by another.
        for (int i = 0; i < 2 && dialog && dialog->isVisible(); ++i)
            pressInWindow(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : dialog.data(),
                          Qt::Key_Return);
        if (dialog && dialog->isVisible()) {
            *fault = QStringLiteral("Return left the file dialog open");
            dialog->reject();
        }
    });
}

// "Add sources" by keyboard alone: Tab from the sheet's start to "Browse files", Return, the path
// typed in the file dialog, Return. Once the file is in, the keyboard must be back in the sheet on
// Finish, named, shown and ringed; Tab goes round the sheet's own controls, each in sight, and back
// to Finish; Return presses it (`finished` counts the sheet's finishes). What went wrong, or empty.
inline QString uploadByKeyboardFault(SourceUploadView* sheet, const QString& path, const std::function<int()>& finished)
{
    if (!QTest::qWaitForWindowActive(sheet, tryPatienceMs))
        return QStringLiteral("the sheet never took the keyboard");
    for (int i = 0; i < 8 && QApplication::focusWidget() != sheet->browseButton(); ++i)
        pressInWindow(sheet, Qt::Key_Tab);
    if (QString fault = focusInSightFault(sheet->browseButton()); !fault.isEmpty())
        return QStringLiteral("Tab to Browse files: ") + fault;

    QString dialogFault;
    pickInTheNextFileDialogByKeyboard(path, &dialogFault);
    pressInWindow(sheet, Qt::Key_Return);
    if (!dialogFault.isEmpty())
        return dialogFault;
    SourceUploadModel* model = sheet->model();
    if (!QTest::qWaitFor([&] { return !model->readyCandidates().isEmpty() && !model->isUploading(); }, tryPatienceMs))
        return QStringLiteral("the picked file never arrived");
    if (sheet->rows().isEmpty() || sheet->rows().first()->statusText() != QStringLiteral("Uploaded · ready to parse"))
        return QStringLiteral("the picked file is not ready");
    if (!QTest::qWaitForWindowActive(sheet, tryPatienceMs))
        return QStringLiteral("the sheet never took the keyboard back");
    if (QString fault = focusInSightFault(sheet->finishButton()); !fault.isEmpty())
        return QStringLiteral("after the file dialog: ") + fault;
    QList<QWidget*> stops;
    do {
        pressInWindow(sheet, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || !sheet->isAncestorOf(now))
            return QStringLiteral("Tab left the sheet");
        if (stops.contains(now))
            return QStringLiteral("Tab went round without reaching Finish");
        // The list is a stop of its own, the ring round it is drawn by the list.
        if (QString fault = focusInSightFault(now, now != sheet->candidateList()); !fault.isEmpty())
            return QStringLiteral("Tab: ") + fault;
        stops.append(now);
    } while (QApplication::focusWidget() != sheet->finishButton());
    if (!stops.contains(sheet->browseButton()))
        return QStringLiteral("Tab went round without Browse files");
    const int before = finished();
    pressInWindow(sheet, Qt::Key_Return);
    if (finished() != before + 1)
        return QStringLiteral("Return on Finish did not finish");
    return {};
}

} // namespace tovan::test
