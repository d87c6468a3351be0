#pragma once

// The mind-map screen over a real notebook model fed by tests/canvas' scripted repository, a manual
// clock and a private defaults file, with the host's three ways out recorded.

#include "MindMapViewModelRig.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "mindmap/model/MindMapHoverGeometry.h"
#include "mindmap/view/FirstPrinciplesMindMapScreen.h"
#include "mindmap/view/MindMapCanvas.h"
#include "mindmap/view/MindMapNodeView.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QApplication>
#include <QTest>

namespace tovan::test::mindmap {

struct MindMapScreenRig {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("d.ini")));
    ManualClock clock;
    FakeCanvasRepository repository;
    const QUuid account = QUuid(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001"));
    const QUuid notebookID = QUuid(QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002"));
    std::unique_ptr<NotebookCanvasModel> notebook =
        std::make_unique<NotebookCanvasModel>(notebookID, std::nullopt, std::nullopt, repository);
    QStringList exits;                  // "close", "home", "section:<n>"
    QList<bool> storedAtExit;           // whether the presentation was written when each exit ran
    // The run's, shared by every screen the rig makes.
    MindMapGenerationsAsked generationsAsked;
    std::unique_ptr<FirstPrinciplesMindMapScreen> screen;

    MindMapScreenRig() { TovanMotionPreference::shared().setOverride(true); }
    ~MindMapScreenRig()
    {
        screen.reset();
        TovanMotionPreference::shared().setOverride(std::nullopt);
    }

    MindMapPresentationStore store() const { return MindMapPresentationStore::mindMap(*defaults); }
    MindMapPresentationState stored() const { return store().load(account, notebookID); }
    bool hasStored() const { return defaults->contains(store().key(account, notebookID)); }

    FirstPrinciplesMindMapScreen& make(QSize size = QSize(1200, 800))
    {
        FirstPrinciplesMindMapScreen::Inputs in;
        in.accountID = account;
        in.notebookModel = notebook.get();
        in.defaults = defaults.get();
        in.clock = &clock;
        in.generationsAsked = &generationsAsked;
        in.close = [this] { exit(QStringLiteral("close")); };
        in.home = [this] { exit(QStringLiteral("home")); };
        in.openWorkspaceSection = [this](WorkspaceSection s) { exit(QStringLiteral("section:%1").arg(int(s))); };
        screen = std::make_unique<FirstPrinciplesMindMapScreen>(std::move(in));
        screen->setNow([] { return fixedNow(); });
        screen->resize(size);
        return *screen;
    }
    // Shown and active (shortcuts need an active window), with its first work run as far as it can.
    FirstPrinciplesMindMapScreen& show(QSize size = QSize(1200, 800))
    {
        if (!screen)
            make(size);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        screen->setFocus();
        settle();
        return *screen;
    }
    void exit(const QString& what)
    {
        exits.append(what);
        storedAtExit.append(hasStored());
    }

    static void settle()
    {
        for (int i = 0; i < 16; ++i)
            QCoreApplication::processEvents();
    }
    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        settle();
    }
    int principleCalls() const { return int(repository.calls.filter(QStringLiteral("principles:")).size()); }

    MindMapCanvas& canvas() const { return *screen->canvas(); }
    // A point of the map where no node and no hover card lie.
    QPointF emptyPoint() const
    {
        for (int y = screen->height() - 20; y > 0; y -= 20) {
            for (int x = 20; x < screen->width(); x += 20) {
                const QPointF p(x, y);
                const auto card = screen->hoverCardFrame();
                const bool inCard = card && mindMapHover::frameContains(*card, p);
                if (!inCard && !mindMapHover::nodeID(p, screen->model().layout(), screen->model().viewport()))
                    return p;
            }
        }
        return {};
    }
    MindMapNodeView* card(int n) const { return screen->canvas()->card(pid(n)); }
    // A point of a card in the screen's coordinates.
    QPoint cardPoint(int n, QPointF within = QPointF(0.3, 0.6)) const
    {
        const QRectF r = screen->canvas()->cardRect(pid(n));
        return screen->canvas()->mapTo(screen.get(), QPointF(r.left() + r.width() * within.x(),
                                                             r.top() + r.height() * within.y()).toPoint());
    }
    // Clicks where the window system would deliver it: the widget under the point, skipping those
    // that take no clicks (QWidget::childAt passes over them as the window system does).
    QWidget* receiverAt(QPoint at) const
    {
        QWidget* receiver = screen->childAt(at);
        return receiver ? receiver : screen.get();
    }
    void click(QPoint at, Qt::KeyboardModifiers modifiers = {}) const
    {
        QWidget* receiver = receiverAt(at);
        QTest::mouseClick(receiver, Qt::LeftButton, modifiers, receiver->mapFrom(screen.get(), at));
    }
    void drag(QPoint from, QPoint to) const
    {
        QWidget* viewport = screen->canvas()->viewport();
        const QPoint a = viewport->mapFrom(screen.get(), from);
        const QPoint b = viewport->mapFrom(screen.get(), to);
        QTest::mousePress(viewport, Qt::LeftButton, {}, a);
        QMouseEvent move(QEvent::MouseMove, QPointF(b), viewport->mapToGlobal(QPointF(b)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, b);
    }
};

} // namespace tovan::test::mindmap
