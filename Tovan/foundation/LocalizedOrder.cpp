#include "foundation/LocalizedOrder.h"

#include <QLocale>

#include <unicode/ucol.h>

#include <memory>

namespace tovan::text {

namespace localizedorder_detail {

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};

// One collator per thread: ICU collators are not meant to be shared by threads that compare at once,
// and a layout of a large map runs on a worker.
UCollator* collator()
{
    thread_local std::unique_ptr<UCollator, CollatorCloser> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray locale = QLocale().name().toUtf8();
        UCollator* c = ucol_open(locale.constData(), &status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            c = ucol_open("", &status);
        }
        if (c) {
            status = U_ZERO_ERROR;
            ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        }
        return std::unique_ptr<UCollator, CollatorCloser>(c);
    }();
    return instance.get();
}

const UChar* chars(const QString& s)
{
    static_assert(sizeof(UChar) == sizeof(char16_t));
    return reinterpret_cast<const UChar*>(s.utf16());
}

} // namespace localizedorder_detail

int localizedStandardCompare(const QString& a, const QString& b)
{
    UCollator* c = localizedorder_detail::collator();
    if (!c)
        return a.compare(b);
    using localizedorder_detail::chars;
    switch (ucol_strcoll(c, chars(a), int32_t(a.size()), chars(b), int32_t(b.size()))) {
    case UCOL_LESS: return -1;
    case UCOL_GREATER: return 1;
    case UCOL_EQUAL: return 0;
    }
    return 0;
}

QByteArray localizedSortKey(const QString& s)
{
    UCollator* c = localizedorder_detail::collator();
    if (!c)
        return s.toUtf8();
    QByteArray key(qsizetype(s.size()) * 4 + 16, Qt::Uninitialized);
    const auto write = [&] {
        return ucol_getSortKey(c, localizedorder_detail::chars(s), int32_t(s.size()),
                               reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    };
    int32_t length = write();
    if (length > key.size()) {
        key.resize(length);
        length = write();
    }
    // The key ends with a zero byte, which orders nothing.
    key.truncate(length > 0 ? length - 1 : 0);
    return key;
}

} // namespace tovan::text
