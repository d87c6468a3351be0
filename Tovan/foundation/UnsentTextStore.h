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
// answer sent for checking). When the service ends an account's session, the screens of that
// account are asked for it before they go; the account gets it back when it signs in again in
// this run. A screen the learner leaves with such a text hands it over itself (a quiz ended with an
// answer not yet checked), and gets it back when it opens again. Held in memory only, never written
// anywhere. Main thread only.
class UnsentTextStore {
public:
    // Where a text belongs: the composer of a notebook, or the answer of one quiz item.
    enum class Place { composer, quizAnswer };
    struct Key {
        Place place = Place::composer;
        QUuid id; // the notebook, the quiz item
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        QString text;
    };
    using Source = std::function<QList<Entry>()>;

    // A screen's live texts for `account`, read by hold(); asked no more once `owner` is gone.
    void watch(QObject* owner, const QUuid& account, Source source);
    // The service ended the account's session: reads its live screens and keeps their non-blank
    // texts, a later text replacing one held at the same place.
    void hold(const QUuid& account);
    // Keeps these texts for `account` as hold() keeps a screen's: blank ones are passed over, and a
    // later text replaces one held at the same place.
    void keep(const QUuid& account, const QList<Entry>& entries);
    // The text held at `key` for `account`, handed out once.
    std::optional<QString> take(const QUuid& account, const Key& key);
    // Drops what is held for `account` (its own sign-out).
    void forget(const QUuid& account);
    // Drops what is held for every other account (`account` signed in).
    void forgetAllBut(const QUuid& account);
    bool holds(const QUuid& account) const;

private:
    struct Watcher {
        QPointer<QObject> owner;
        QUuid account;
        Source source;
    };
    QList<Watcher> m_watchers;
    QHash<QUuid, QList<Entry>> m_held;
};

} // namespace tovan
