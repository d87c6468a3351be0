#include "ui-kit/TovanAnnouncer.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCoreApplication>

namespace tovan {

namespace {
namespace announcer_detail {

const char* const kAnnouncementName = "tovanAnnouncement";

// What AT-SPI reads: a notification named by the text, under the object that said it. It is no child
// of that object in the tree (nothing to walk to once read), and goes with it.
class AnnouncementFace : public QAccessibleObject {
public:
    explicit AnnouncementFace(QObject* announcement) : QAccessibleObject(announcement) {}

    void setSaid(const QString& text) { m_said = text; }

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
    QString m_said;
};

// The face of what `owner` said before, made with its first announcement.
AnnouncementFace* faceFor(QObject* owner)
{
    QObject* announcement = owner->findChild<QObject*>(QLatin1String(kAnnouncementName), Qt::FindDirectChildrenOnly);
    if (!announcement) {
        announcement = new QObject(owner);
        announcement->setObjectName(QLatin1String(kAnnouncementName));
        QAccessible::registerAccessibleInterface(new AnnouncementFace(announcement));
    }
    return dynamic_cast<AnnouncementFace*>(QAccessible::queryAccessibleInterface(announcement));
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
        if (AnnouncementFace* face = faceFor(owner)) {
            face->setSaid(text);
            // The new name first, so a reader that kept the old one reads this one as it appears.
            QAccessibleEvent renamed(face, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&renamed);
            QAccessibleEvent shown(face, QAccessible::ObjectShow);
            QAccessible::updateAccessibility(&shown);
        }
    }
    emit announced(source, text, priority);
}

} // namespace tovan
