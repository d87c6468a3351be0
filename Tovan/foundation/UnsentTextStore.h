#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace tovan {

// What the learner typed and the service has not taken yet (a question sent from the composer, an
// answer sent for checking, a practice-test answer not saved yet). When the service ends an
// account's session, the screens of that account are asked for it before they go; the account gets
// it back when it signs in again in this run. A screen the learner leaves with such a text hands it
// over itself (a quiz ended, or left for Home, a link or a closed window), and gets it back when it
// opens again. The account's own sign-out drops its texts, and another account signing in drops
// every other's; a screen of such an account that goes afterwards keeps nothing. Held in memory
// only, never written anywhere. Main thread only.
class UnsentTextStore {
public:
    // Where a text belongs: the composer of a notebook, the answer of one item of an
    // immediate-feedback quiz or of a practice test.
    enum class Place { composer, quizAnswer, practiceAnswer };
    struct Key {
        Place place = Place::composer;
        QUuid id; // the notebook, the item
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        QString text;
        // The server's revision of the saved answer the text was typed over, where the place has
        // one (a practice-test draft); 0 otherwise.
        qint64 revision = 0;
    };
    using Source = std::function<QList<Entry>()>;

    // A screen's live texts for `account`, read by hold(); asked no more once `owner` is gone.
    void watch(QObject* owner, const QUuid& account, Source source);
    // The service ended the account's session: reads its live screens and keeps their non-blank
    // texts, a later text replacing one held at the same place.
    void hold(const QUuid& account);
    // Keeps these texts for `account` as hold() keeps a screen's: blank ones are passed over, and a
    // later text replaces one held at the same place. Nothing is kept for an account forgotten.
    void keep(const QUuid& account, const QList<Entry>& entries);
    // The text held at `key` for `account`, handed out once.
    std::optional<QString> take(const QUuid& account, const Key& key);
    std::optional<Entry> takeEntry(const QUuid& account, const Key& key);
    // Drops what is held for `account` (its own sign-out); keeps nothing more for it until it signs
    // in again.
    void forget(const QUuid& account);
    // Drops what is held for every other account (`account` signed in); from now on keeps texts of
    // `account` alone.
    void forgetAllBut(const QUuid& account);
    bool holds(const QUuid& account) const;

private:
    struct Watcher {
        QPointer<QObject> owner;
        QUuid account;
        Source source;
    };
    bool keepsFor(const QUuid& account) const;

    QList<Watcher> m_watchers;
    QHash<QUuid, QList<Entry>> m_held;
    // Whose texts may be kept: every account's until the first sign-in, then the signed-in one's
    // (also once the service ended its session), none after its own sign-out.
    std::optional<QUuid> m_keepingFor;
    bool m_keepsAny = true;
};

} // namespace tovan
