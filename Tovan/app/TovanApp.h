#pragma once

namespace tovan {

// The application type: owns the one main window and the launch sequence.
class TovanApp {
public:
    static int run(int argc, char** argv);
};

} // namespace tovan
