#include "ui-kit/TovanAnnouncer.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCoreApplication>

namespace tovan {

namespace {
namespace announcer_detail {

const char* const kAnnouncementName = "tovanAnnouncement";
// What one owner said last stays readable: a reader asks for the name of what it heard appear as
// the event reaches it, which can be after the owner has said more.
constexpr qsizetype kKeptPerOwner = 4;

// What AT-SPI reads: a notification named by one announcement's text, under the object that said
// it. It is no child of that object in the tree (nothing to walk to once read), and goes with it.
class AnnouncementFace : public QAccessibleObject {
public:
    AnnouncementFace(QObject* announcement, QString said) : QAccessibleObject(announcement), m_said(std::move(said)) {}

    QAccessibleInterface* parent() const override
    {
        QObject* source = object() ? object()->parent() : nullptr;
        return QAccessible::queryAccessibleInterface(source ? source : qApp);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? m_said : QString(); }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

private:
    const QString m_said;
};

// Each announcement is an object of its own, never a renamed earlier one: a card that says
// "Exporting…" and then how it ended within a moment would otherwise be read twice as its end.
AnnouncementFace* newFace(QObject* owner, const QString& text)
{
    const QList<QObject*> said = owner->findChildren<QObject*>(QLatin1String(kAnnouncementName), Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i + kKeptPerOwner <= said.size(); ++i)
        delete said.at(i);
    auto* announcement = new QObject(owner);
    announcement->setObjectName(QLatin1String(kAnnouncementName));
    auto* face = new AnnouncementFace(announcement, text);
    QAccessible::registerAccessibleInterface(face);
    return face;
}

} // namespace announcer_detail
} // namespace

TovanAnnouncer& TovanAnnouncer::shared()
{
    static auto* announcer = new TovanAnnouncer;
    return *announcer;
}

void TovanAnnouncer::announce(QObject* source, const QString& text, int priority)
{
    using namespace announcer_detail;
    if (text.isEmpty())
        return;
    if (source) {
        QAccessibleEvent alert(source, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    QObject* owner = source ? source : qApp;
    if (owner) {
        QAccessibleEvent shown(newFace(owner, text), QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
    emit announced(source, text, priority);
}

} // namespace tovan
