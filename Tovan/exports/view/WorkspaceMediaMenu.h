#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

namespace tovan {

class ExportSheetButton;

// The feedback fill of a Media menu row: hover is tested before press, so a row pressed under the
// pointer keeps the hover fill.
struct MediaMenuRowButtonStyle {
    static double fillOpacity(bool enabled, bool hovering, bool pressed)
    {
        if (enabled && hovering)
            return 0.08;
        if (enabled && pressed)
            return 0.12;
        return 0;
    }
};

// The content of the workspace's Media popover: the podcast row (announced, not available), the
// study-guide export and the deck export. It only calls the actions; closing is the host's.
class WorkspaceMediaMenu : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString symbol;
        bool available = true;
        QColor tint;
        QColor tile;
        QString title;
        QString subtitle;
        QString hint;
    };

    WorkspaceMediaMenu(qint64 cardCount, std::function<void()> exportStudyGuide, std::function<void()> exportAnki,
                       QWidget* parent = nullptr);

    static QList<Row> rows(qint64 cardCount);
    // 274 points wide, and wider when a row's title or subtitle needs it to read whole.
    static constexpr int menuWidth = 274;
    static int widthFor(const QList<Row>& rows);
    // The room a row leaves its two lines in a menu `width` wide.
    static double textWidth(int width);
    static QFont titleFont();
    static QFont subtitleFont();
    static constexpr double cornerRadius = 14;
    const QList<ExportSheetButton*>& rowButtons() const { return m_buttons; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<ExportSheetButton*> m_buttons;
};

} // namespace tovan
