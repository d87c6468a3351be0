#pragma once

#include "JourneyRig.h"

#include "exports/model/ExportDestinationChoosing.h"
#include "sources/view/SourceUploadParts.h"
#include "sources/view/SourceUploadView.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>

// What journeys do with the windows Tovan shows beside its own (the upload and export sheets): find
// them, draw them into the step's picture, drop files on them, answer their save question.

namespace tovan::journey {

// The shown top-level window of type T, or null.
template <typename T> T* journeyShownTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* sheet = qobject_cast<T*>(w); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

// The window with the sheet drawn where it hangs: the sheet is a window of its own, which a grab of
// the main window leaves out.
inline void journeyShotWithSheet(Journey& j, QWidget* sheet, const QString& name)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QPixmap picture = j.app->window()->grab();
    if (sheet && sheet->isVisible()) {
        QPainter painter(&picture);
        const QPoint at = j.app->window()->mapFromGlobal(sheet->mapToGlobal(QPoint(0, 0)));
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 40));
        painter.drawPixmap(at, sheet->grab());
    }
    const QString file = j.shots + QStringLiteral("/%1-%2-%3-%4.png")
                                       .arg(j.area, j.run, QStringLiteral("%1").arg(++j.step, 2, 10, QLatin1Char('0')), name);
    QVERIFY2(picture.save(file), qPrintable(file));
}

// Files dropped on the upload sheet's drop zone, as the desktop delivers a drag from the file manager.
inline void journeyDropFiles(SourceUploadView* sheet, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = sheet->dropZone()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(sheet->dropZone(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(sheet->dropZone(), &drop);
}

// Names a file in a folder for whatever an export suggests, as the learner would in the save panel.
class JourneyFolderChooser final : public ExportDestinationChoosing {
public:
    explicit JourneyFolderChooser(QString folder) : m_folder(std::move(folder)) {}
    QStringList chosen;
    QCoro::Task<std::optional<QString>> destination(QString suggestedName, QString extension) override
    {
        const QString path = QDir(m_folder).filePath(strippingFileExtension(suggestedName, extension) + u'.' + extension);
        chosen.append(path);
        co_return path;
    }

private:
    QString m_folder;
};

} // namespace tovan::journey
