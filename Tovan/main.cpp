#include "app/TovanApp.h"
#include "foundation/FreedMemory.h"

#include <csignal>

int main(int argc, char** argv)
{
    tovan::memory::handBackLargeBlocks();
    // A helper or a peer that went away makes a write fail, never the whole program.
    std::signal(SIGPIPE, SIG_IGN);
    return tovan::TovanApp::run(argc, argv);
}
