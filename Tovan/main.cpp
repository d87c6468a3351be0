#include "app/TovanApp.h"

int main(int argc, char** argv)
{
    return tovan::TovanApp::run(argc, argv);
}
