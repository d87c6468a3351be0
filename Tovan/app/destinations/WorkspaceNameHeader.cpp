/*
 * Builds a small widget that shows a workspace name in one plain-text label and keeps its colour
 * in step with the scheme. Callers get it from the factory as a bare QWidget, since the class is
 * private to this file. Construction, palette or parent changes and showing all end in
 * refreshLook, which looks the scheme up through the widget itself.
 */
#include "app/destinations/WorkspaceNameHeader.h"

#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tovan {

namespace {
namespace workspacenameheader_detail {

class WorkspaceNameHeader : public QWidget {
public:
    WorkspaceNameHeader(const QString& workspaceName, const QMargins& margins)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(margins);
        m_name = new QLabel(this);
        // Set before the text so that a name such as "<b>Physics</b>" appears as typed; by default
        // QLabel detects markup and would render it.
        m_name->setTextFormat(Qt::PlainText);
        m_name->setText(workspaceName);
        m_name->setFont(TovanFonts::font(TextStyle::subheadline, FontWeight::medium));
        layout->addWidget(m_name);
        refreshLook();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        // The scheme is read from the window it lands in, so a move between parents reads it again.
        const QEvent::Type type = event->type();
        if (type == QEvent::PaletteChange || type == QEvent::ApplicationPaletteChange || type == QEvent::ParentChange)
            refreshLook();
    }
    void showEvent(QShowEvent* event) override
    {
        // The constructor ran without a parent, so the colour is settled again here, before the
        // first paint.
        refreshLook();
        QWidget::showEvent(event);
    }

private:
    void refreshLook()
    {
        QPalette p = m_name->palette();
        p.setColor(QPalette::WindowText, TovanPalette::color(SemanticColor::secondaryLabel, colorSchemeOf(this)));
        // The palette goes on the label and not on this widget, so it does not send this widget
        // another PaletteChange.
        m_name->setPalette(p);
    }
    QLabel* m_name;
};

} // namespace workspacenameheader_detail
} // namespace

QWidget* makeWorkspaceNameHeader(const QString& workspaceName, const QMargins& margins, const QString& objectName)
{
    auto* header = new workspacenameheader_detail::WorkspaceNameHeader(workspaceName, margins);
    header->setObjectName(objectName);
    return header;
}

} // namespace tovan
