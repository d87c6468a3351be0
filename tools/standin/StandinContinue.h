#pragma once

#include <QString>
#include <QUrl>

namespace standin {

// `tovan-standin --continue`: the demo's stand-in for a web browser. It presses "Continue" on the
// stand-in's own sign-in page and prints the callback link; nothing else is ever fetched.
struct StandinContinue {
    static QString signInPath() { return QStringLiteral("/auth/v1/authorize"); }

    // True only for the sign-in page of the stand-in at `own` (its base URL, from
    // TOVAN_STANDIN_URL): http on 127.0.0.1, that port, that path. Without `own`, any port of
    // 127.0.0.1 (the stand-in listens nowhere else). No other address leaves this machine's
    // loopback, so none is fetched.
    static bool isOwnSignInAddress(const QUrl& url, const QUrl& own);

    // Returns the exit status: 0 with the callback link printed, 1 with a reason on stderr.
    static int run(const QString& authorizeURL, const QUrl& own);
};

} // namespace standin
