// Renders the settings dialog offscreen into PNGs so its look can be checked by eye:
//   bench_render_settings <folder> [--scale N] [--only name]
// The Account section with no message, after a save and after a refused save; the sidebar with an
// entry hovered and one focused; the pill states; AI Usage loading, failed, and loaded with every
// operation and with none; About; Data & Privacy with updates set up and not. Each at 1600 × 1000
// and 800 × 600.

#include "PictureProgram.h"
#include "SettingsBenchAccount.h"

#include "foundation/Async.h"
#include "settings/model/TovanSettingsModel.h"
#include "settings/view/SettingsPill.h"
#include "settings/view/SettingsSidebar.h"
#include "settings/view/TovanSettingsDialog.h"
#include "settings/view/TovanSettingsView.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace tovan;

namespace {
namespace rendersettings_detail {

using pictures::Picture;

// What the dialog has been through before the picture: no save at all, a save that went through,
// or one the account refused.
enum class Message { none, success, failure };

// Builds the dialog on an account held in memory. For the two message states it also runs a real
// save, so the message comes from the model's own path and is not planted in the view.
TovanSettingsDialog* dialogOn(QWidget* stage, Message message)
{
    auto account = std::make_shared<bench::MemorySettingsAccount>();
    // Has to be set before the save below starts, as it decides how that save ends.
    account->failSaves = message == Message::failure;
    TovanSettingsDialog::Services services;
    services.account = account;
    auto* dialog = new TovanSettingsDialog(std::move(services), stage);
    if (message != Message::none) {
        dialog->model()->editName(QStringLiteral("Ada King"));
        // Saves the name just edited. Nobody awaits the task here; the settle step leaves it time
        // to finish before the picture is taken.
        async::detach(dialog->model()->saveName());
    }
    return dialog;
}

// A dialog showing `section`, its usage answered as `usage` says and its updater set up or not.
TovanSettingsDialog* sectionOn(QWidget* stage, TovanSettingsSection section,
                               bench::MemorySettingsAccount::Usage usage = bench::MemorySettingsAccount::Usage::answers,
                               bool everyOperation = true, bool configured = true)
{
    auto account = std::make_shared<bench::MemorySettingsAccount>();
    // Both the answer's kind and its content are set before the dialog exists, so a load finds
    // them whenever it begins.
    account->usageAnswer = usage;
    account->usage = bench::sampleUsage(7, everyOperation);
    auto updater = std::make_shared<bench::MemorySettingsUpdater>();
    // One flag drives all three settings: an updater that is not set up can neither check nor run
    // automatically.
    updater->configured = configured;
    updater->canCheck = configured;
    updater->automatic = configured;
    TovanSettingsDialog::Services services;
    services.account = account;
    services.updater = updater;
    auto* dialog = new TovanSettingsDialog(std::move(services), stage);
    dialog->view()->select(section, false);
    return dialog;
}

// Delivers an enter event straight to the widget, as no real pointer moves over an offscreen
// stage. sendEvent handles it before returning and takes no ownership, so the event can live on
// the stack.
void hover(QWidget* widget)
{
    QEnterEvent enter(QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), widget->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(widget, &enter);
}

// Thirteen states at two sizes plus the pills, 27 pictures in all. Each entry builds its widgets
// under the stage, which then owns them.
QList<Picture> settingsPictures()
{
    QList<Picture> list;
    for (const QSize size : {QSize(1600, 1000), QSize(800, 600)}) {
        // Gives names such as account-1600x1000.
        const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        list.append({QStringLiteral("account") + suffix, size, [](QWidget* stage, ColorScheme) { dialogOn(stage, Message::none); }});
        list.append({QStringLiteral("account-saved") + suffix, size,
                     [](QWidget* stage, ColorScheme) { dialogOn(stage, Message::success); }});
        list.append({QStringLiteral("account-refused") + suffix, size,
                     [](QWidget* stage, ColorScheme) { dialogOn(stage, Message::failure); }});
        list.append({QStringLiteral("sidebar-hovered") + suffix, size, [](QWidget* stage, ColorScheme) {
                         TovanSettingsDialog* dialog = dialogOn(stage, Message::none);
                         hover(dialog->view()->sidebar()->row(TovanSettingsSection::usage));
                     }});
        list.append({QStringLiteral("sidebar-focused") + suffix, size, [](QWidget* stage, ColorScheme) {
                         TovanSettingsDialog* dialog = dialogOn(stage, Message::none);
                         // Selects a different row from the one that gets the focus below, so the
                         // two markings can be told apart in one picture.
                         dialog->view()->select(TovanSettingsSection::about, false);
                         // Tab as the reason makes this look like keyboard focus. The event is
                         // only sent to the row; the application's real focus widget does not
                         // change.
                         QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
                         QCoreApplication::sendEvent(dialog->view()->sidebar()->row(TovanSettingsSection::data), &focus);
                     }});
        using Usage = bench::MemorySettingsAccount::Usage;
        list.append({QStringLiteral("usage-loading") + suffix, size, [](QWidget* stage, ColorScheme) {
                         sectionOn(stage, TovanSettingsSection::usage, Usage::waits);
                     }});
        list.append({QStringLiteral("usage-failed") + suffix, size, [](QWidget* stage, ColorScheme) {
                         sectionOn(stage, TovanSettingsSection::usage, Usage::fails);
                     }});
        list.append({QStringLiteral("usage-loaded") + suffix, size, [](QWidget* stage, ColorScheme) {
                         sectionOn(stage, TovanSettingsSection::usage, Usage::answers, true);
                     }});
        // The account still answers, but its sample is built without the operations, which is a
        // different state from a failed load.
        list.append({QStringLiteral("usage-empty") + suffix, size, [](QWidget* stage, ColorScheme) {
                         sectionOn(stage, TovanSettingsSection::usage, Usage::answers, false);
                     }});
        // The lower half of the dashboard: the breakdown and what follows it.
        list.append({QStringLiteral("usage-loaded-scrolled") + suffix, size, [](QWidget* stage, ColorScheme) {
                         TovanSettingsDialog* dialog = sectionOn(stage, TovanSettingsSection::usage, Usage::answers, true);
                         // The timer fires after this function has returned, so the dialog is held
                         // by a pointer that turns null if it is deleted in between.
                         QPointer<TovanSettingsDialog> guard(dialog);
                         // Waits until the usage has arrived and the content has its full height,
                         // because the scroll bar's maximum is not known before. The 200 ms must
                         // stay below the 400 ms of the settle step. With a maximum of 800, the
                         // view is moved to 600.
                         QTimer::singleShot(200, stage, [guard] {
                             if (guard)
                                 guard->view()->scrollArea()->verticalScrollBar()->setValue(
                                     guard->view()->scrollArea()->verticalScrollBar()->maximum() * 3 / 4);
                         });
                     }});
        list.append({QStringLiteral("about") + suffix, size, [](QWidget* stage, ColorScheme) {
                         sectionOn(stage, TovanSettingsSection::about);
                     }});
        list.append({QStringLiteral("data-privacy") + suffix, size, [](QWidget* stage, ColorScheme) {
                         sectionOn(stage, TovanSettingsSection::data);
                     }});
        list.append({QStringLiteral("data-privacy-unconfigured") + suffix, size, [](QWidget* stage, ColorScheme) {
                         // Usage and operations are passed only to reach the last argument, which
                         // marks the updater as not set up.
                         TovanSettingsDialog* dialog =
                             sectionOn(stage, TovanSettingsSection::data, Usage::answers, true, false);
                         QPointer<TovanSettingsDialog> guard(dialog);
                         // Scrolls to the very end, under the same timing as the usage picture. If
                         // everything fits, the maximum is 0 and nothing moves.
                         QTimer::singleShot(200, stage, [guard] {
                             if (guard)
                                 guard->view()->scrollArea()->verticalScrollBar()->setValue(
                                     guard->view()->scrollArea()->verticalScrollBar()->maximum());
                         });
                     }});
    }
    // Drawn once, outside the loop over sizes, since the pills do not depend on the dialog's size.
    list.append({QStringLiteral("pills"), {520, 160}, [](QWidget* stage, ColorScheme) {
                     auto* surface = new QWidget(stage);
                     surface->setGeometry(stage->rect());
                     auto* rows = new QVBoxLayout(surface);
                     rows->setContentsMargins(20, 20, 20, 20);
                     // Adds one row with a text pill at rest, hovered and disabled, and an icon
                     // pill at rest and hovered. It is called twice, for the primary style and the
                     // other one.
                     auto addRow = [&](bool primary) {
                         auto* row = new QHBoxLayout;
                         row->setSpacing(12);
                         auto* idle = new SettingsPill(primary ? QStringLiteral("Save") : QStringLiteral("Sign Out"),
                                                       SettingsPillStyle{primary, false}, surface);
                         auto* hovered = new SettingsPill(QStringLiteral("Hovered"), SettingsPillStyle{primary, false}, surface);
                         auto* disabled = new SettingsPill(QStringLiteral("Disabled"), SettingsPillStyle{primary, false}, surface);
                         disabled->setEnabled(false);
                         // The icon pills have no text and the second style flag set. They are
                         // fixed at 30 × 30, so both rows show them at the same size.
                         auto* icon = new SettingsPill(QString(), SettingsPillStyle{primary, true}, surface);
                         icon->setSymbol(QStringLiteral("xmark"), 12);
                         icon->setFixedSize(30, 30);
                         auto* iconHovered = new SettingsPill(QString(), SettingsPillStyle{primary, true}, surface);
                         iconHovered->setSymbol(QStringLiteral("xmark"), 12);
                         iconHovered->setFixedSize(30, 30);
                         for (QWidget* w : {static_cast<QWidget*>(idle), static_cast<QWidget*>(hovered),
                                            static_cast<QWidget*>(disabled), static_cast<QWidget*>(icon),
                                            static_cast<QWidget*>(iconHovered)})
                             row->addWidget(w);
                         // Takes up the spare width, so the pills keep their natural size at the
                         // left.
                         row->addStretch(1);
                         rows->addLayout(row);
                         // Queued, so the hover events go out only after both rows are built and
                         // the event loop runs again. The two pointers are captured by value
                         // because addRow's locals are gone by then, and the surface as context
                         // drops the call if it is destroyed first.
                         QMetaObject::invokeMethod(surface, [hovered, iconHovered] {
                             hover(hovered);
                             hover(iconHovered);
                         }, Qt::QueuedConnection);
                     };
                     addRow(true);
                     addRow(false);
                 }});
    return list;
}

} // namespace rendersettings_detail
} // namespace

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    run.prepare = [] { TovanMotionPreference::shared().setOverride(true); };
    // Long enough for the 200 ms scroll timers, the detached saves and the queued hovers to finish
    // before the picture is taken. Shortening it below those timers would leave the scrolled
    // pictures at the top.
    run.settle = [](QWidget*) { QTest::qWait(400); };
    return pictures::runPictureProgram(argc, argv, "bench_render_settings", rendersettings_detail::settingsPictures, run);
}
