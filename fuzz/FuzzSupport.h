#pragma once

// Shared by the fuzz targets: each defines LLVMFuzzerTestOneInput. Built with libFuzzer it is run by
// scripts/fuzz; built without, FuzzReplay.cpp feeds it every committed corpus and findings file.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tovan::fuzz {

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A broken promise of the code under test: reported, then the process stops so the input is kept.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

inline void check(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}

} // namespace tovan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
