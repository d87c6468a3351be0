#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <span>
#include <string_view>

namespace tovan {

// A quick reader for the small flat objects that arrive many times a second (answer-stream events),
// without building a document. It reads only an object of at most `maximumMembers` members whose
// keys have no escapes and whose values are strings, integers of at most 18 digits, true, false or
// null, written as strict JSON: what JsonValueRef::parse reads as it is, with nothing left for its
// lenient reading or its refusals to decide. For anything else (nesting, fractions, invalid UTF-8,
// control characters, unknown escapes, half a surrogate pair, other bytes around the object)
// read() gives false, and the caller goes to JsonValueRef::parse, which decides and words every
// refusal.
class JsonFlatObject {
public:
    static constexpr int maximumMembers = 8;

    // Plain fields without initial values, so that setting up an object costs nothing: only the
    // members read are looked at.
    struct Member {
        const char* keyBegin;
        const char* keyEnd;
        // A string's bytes between its quotes (escapes as written), or the literal or number as written.
        const char* rawBegin;
        const char* rawEnd;
        char type;    // '"' string, 'l' integer, 't' true, 'f' false, 'n' null
        bool escaped; // a string with at least one escape
        bool ascii;   // a string of ASCII bytes only

        std::string_view key() const { return {keyBegin, size_t(keyEnd - keyBegin)}; }
        std::string_view raw() const { return {rawBegin, size_t(rawEnd - rawBegin)}; }
    };

    // False: not read here (nothing else to conclude). Members point into `bytes`.
    bool read(QByteArrayView bytes);

    // The members read, in the order written (a repeated key is there each time).
    std::span<const Member> members() const { return {m_members.data(), size_t(m_count)}; }

    // The text of a string member that read() gave, as JsonValueRef::string() gives it.
    static QString text(const Member& member);

private:
    std::array<Member, maximumMembers> m_members;
    int m_count = 0;
};

} // namespace tovan
