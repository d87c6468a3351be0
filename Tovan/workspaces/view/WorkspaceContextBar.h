#pragma once

#include "contracts/workspaces/WorkspaceProjection.h"
#include "home/model/HomeDestination.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVariantAnimation;

namespace tovan {

class BorderBeamButton;
class WorkspaceExperienceModel;
class WorkspaceContextTabTrack;

// The strip under the window header of a loaded workspace: the primary action ("New notebook", or
// "Upload" on Sources), the six section tabs with their counts and the sliding capsule, and the
// Media menu with its exports. It keeps only hover, focus and menu state; the rest is the model's.
class WorkspaceContextBar : public QWidget {
    Q_OBJECT
public:
    enum class MediaNotice { exportsUnavailable };
    struct Actions {
        std::function<void()> create;
        std::function<void()> upload;
    };
    // What the bar shows of the exports area: the Media menu's content and the two export sheets,
    // made by the screen's owner. A sheet is a window the bar shows and forgets once it closes.
    struct Exports {
        std::function<QWidget*(qint64 cardCount, std::function<void()> exportStudyGuide,
                               std::function<void()> exportAnki, QWidget* parent)>
            makeMenu;
        // Null when the options are not loaded.
        std::function<QWidget*(TovanExportDestination destination, QWidget* parent)> makeSheet;
    };

    static constexpr int kHeight = 72;
    static constexpr int kTrackHeight = 52;
    static constexpr int kTabHeight = 40;
    static constexpr int kTabSpacing = 6;
    static constexpr int kTrackInset = 5;
    static constexpr int kDurationMs = 320;
    static constexpr double kLeadingEdge = 9;
    static QColor uploadFill() { return QColor::fromRgbF(0.76, 0.20, 0.18); }
    // How the tabs are drawn: whole; without their symbols; also with narrower padding. The bar takes
    // the first that fits its width, so that on a narrow window every tab stays in view.
    enum class TabDensity { regular, withoutSymbols, tight };

    WorkspaceContextBar(WorkspaceExperienceModel* model, WorkspaceProjection value, Actions actions,
                        QWidget* parent = nullptr);
    ~WorkspaceContextBar() override;

    void setValue(WorkspaceProjection value);
    void setEdgeToEdgeInset(double inset);
    double edgeToEdgeInset() const { return m_inset; }
    void setWindowWidth(double width);
    void setExports(Exports exports) { m_exports = std::move(exports); }

    // What the tabs show.
    static QString title(WorkspaceSection section);
    static QString symbol(WorkspaceSection section);
    std::optional<qint64> count(WorkspaceSection section) const;
    // Where the Media menu, `menu` big, stands: its top centre at `below` (under the tab), moved
    // in to stay 8 px inside `window` (the window's content, in screen points).
    static QPoint menuPlace(QPoint below, QSize menu, const QRect& window);
    // The first of: Media while its menu is open, the hovered, the focused, the clicked tab, the section.
    static WorkspaceSection highlighted(bool mediaMenuPresented, std::optional<WorkspaceSection> hovered,
                                        std::optional<WorkspaceSection> focused, std::optional<WorkspaceSection> pending,
                                        WorkspaceSection section);
    WorkspaceSection highlightedTab() const;

    std::optional<WorkspaceSection> hoveredTab() const { return m_hovered; }
    std::optional<WorkspaceSection> pendingTab() const { return m_pending; }
    std::optional<WorkspaceSection> focusedTab() const { return m_focused; }
    bool isMediaMenuPresented() const { return m_mediaMenuPresented; }
    bool isStudyGuideSheetPresented() const { return m_studyGuideSheetPresented; }
    bool isAnkiSheetPresented() const { return m_ankiSheetPresented; }
    std::optional<MediaNotice> mediaNotice() const { return m_mediaNotice; }
    void dismissMediaNotice();
    void setStudyGuideSheetPresented(bool presented);
    void setAnkiSheetPresented(bool presented);

    QAbstractButton* primaryButton() const;
    QAbstractButton* newNotebookButton() const;
    QAbstractButton* uploadButton() const;
    QAbstractButton* tabButton(WorkspaceSection section) const;
    QWidget* mediaMenu() const;
    QWidget* sheet() const { return m_sheet; }
    QWidget* mediaPopover() const { return m_popover; }
    QWidget* noticeDialog() const { return m_noticeDialog; }
    QRectF capsuleRect() const;
    bool isCapsuleSliding() const;
    QScrollArea* tabScroller() const { return m_scroller; }
    TabDensity tabDensity() const { return m_density; }

    // The learner's actions, also reachable from code.
    void tabHovered(WorkspaceSection section);
    void trackLeft();
    void tabFocused(WorkspaceSection section, bool focused);
    void tabClicked(WorkspaceSection section);
    void mediaClicked();
    void openMediaExport(TovanExportDestination destination);

    static QString noticeTitle() { return QStringLiteral("Couldn\u2019t load exports"); }
    static QString noticeMessage() { return QStringLiteral("Check your connection and try opening the Media menu again."); }

    QSize sizeHint() const override;

Q_SIGNALS:
    void highlightChanged();
    void mediaMenuPresentedChanged();
    void mediaNoticeChanged();
    void sheetsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sectionDidChange();
    void setMediaMenuPresented(bool presented, bool animated);
    void refreshPrimary();
    void refreshHighlight(bool animated);
    void relayout();
    void takeDeepLink();
    void presentSheet(TovanExportDestination destination);
    void showNotice();
    bool reduceMotion() const;
    static QCoro::Task<void> runExport(QPointer<WorkspaceContextBar> self, TovanExportDestination destination);

    QPointer<WorkspaceExperienceModel> m_model;
    WorkspaceProjection m_value;
    Actions m_actions;
    Exports m_exports;
    double m_inset = 0;
    double m_windowWidth = 0;
    TabDensity m_density = TabDensity::regular;

    std::optional<WorkspaceSection> m_hovered;
    std::optional<WorkspaceSection> m_pending;
    std::optional<WorkspaceSection> m_focused;
    bool m_mediaMenuPresented = false;
    bool m_studyGuideSheetPresented = false;
    bool m_ankiSheetPresented = false;
    std::optional<MediaNotice> m_mediaNotice;

    BorderBeamButton* m_newNotebook;
    BorderBeamButton* m_upload;
    QWidget* m_divider;
    QScrollArea* m_scroller;
    WorkspaceContextTabTrack* m_track;
    QPointer<QWidget> m_popover;
    QPointer<QWidget> m_noticeDialog;
    QPointer<QWidget> m_sheet;
    QWidget* m_row;
};

// The rounded track of the six tabs with the capsule behind the highlighted one.
class WorkspaceContextTabTrack : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceContextTabTrack(WorkspaceContextBar* bar);

    QAbstractButton* tab(WorkspaceSection section) const;
    const QList<QAbstractButton*>& tabs() const { return m_tabs; }
    QRectF tabFrame(WorkspaceSection section) const;
    QRectF capsule() const { return m_capsule; }
    bool isSliding() const;
    void follow(WorkspaceSection section, bool animated);
    // Widths follow the semibold title, so a highlighted tab never changes width.
    static int tabWidth(const QString& title, const std::optional<QString>& count,
                        WorkspaceContextBar::TabDensity density = WorkspaceContextBar::TabDensity::regular);
    // The track's width with every tab drawn at `density`.
    int widthAt(WorkspaceContextBar::TabDensity density) const;
    void refreshTabs();

protected:
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    WorkspaceContextBar* m_bar;
    QList<QAbstractButton*> m_tabs;
    QRectF m_capsule;
    QVariantAnimation* m_slide;
};

} // namespace tovan
