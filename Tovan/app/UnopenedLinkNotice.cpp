#include "app/UnopenedLinkNotice.h"

#include "platform/desktop/ExternalLinks.h"
#include "ui-kit/NotesMarkdownView.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

namespace tovan::unopenedLink {

namespace {
namespace unopenedlinknotice_detail {

bool canHold(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    return window->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

} // namespace unopenedlinknotice_detail
} // namespace

QWidget* noticeParent()
{
    using unopenedlinknotice_detail::canHold;
    // The active window, else the one under the pointer: a click is handled before a desktop
    // without a window manager has made its window active again (the video player's web view
    // replaces the window's native window), and a notice without a parent stands in the middle
    // of the screen, far from where the learner looks.
    if (QWidget* active = QApplication::activeWindow(); active && canHold(active))
        return active;
    if (QWidget* under = QApplication::widgetAt(QCursor::pos()); under && canHold(under->window()))
        return under->window();
    if (QWidget* focused = QApplication::focusWidget(); focused && canHold(focused->window()))
        return focused->window();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(window) && canHold(window))
            return window;
    return nullptr;
}

QMessageBox* tell(const QUrl& url)
{
    const QString link = url.toString(QUrl::FullyEncoded);
    auto* box = new QMessageBox(noticeParent());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Information);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(QStringLiteral("No web browser"));
    box->setText(QStringLiteral("Tovan couldn’t open this link in a web browser."));
    box->setInformativeText(QStringLiteral("Check that this computer has a default web browser, or copy the link "
                                           "and open it in a browser yourself.\n\n%1")
                                .arg(link));
    // QMessageBox leaves its informative label in AutoText, which would render markup.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
        informative->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    QPushButton* copy = box->addButton(QStringLiteral("Copy Link"), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Close);
    box->setDefaultButton(copy);
    QObject::connect(copy, &QPushButton::clicked, box, [link] { QApplication::clipboard()->setText(link); });
    box->open();
    return box;
}

void install(std::function<bool(const QUrl&)> browser)
{
    externalLinks::setUnopenedLinkHandler([](const QUrl& url) { tell(url); });
    NotesMarkdownView::setLinkOpener([browser = std::move(browser)](const QUrl& url) { externalLinks::open(url, browser); });
}

} // namespace tovan::unopenedLink
