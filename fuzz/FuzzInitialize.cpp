// With libFuzzer: a Qt application object for the targets that need one (timers, URL handling).
#include "FuzzSupport.h"

#include "ChildSanitizerReports.h"

#include <QCoreApplication>

#include <cstdlib>

namespace {

// At exit, once the application (and with it every helper still running) is gone: a sanitized
// child's report fails the run.
void failOnChildReports()
{
    if (tovan::test::ChildSanitizerReports* reports = tovan::test::ChildSanitizerReports::instance())
        if (!reports->reportAll())
            std::_Exit(1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Registered before the application is made, so it runs after the application is destroyed.
    if (tovan::test::ChildSanitizerReports::install())
        std::atexit(failOnChildReports);
    static QCoreApplication app(*argc, *argv);
    return 0;
}
