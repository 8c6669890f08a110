#pragma once
// What a program's start-up does with a step it may skip: the cause goes to standard error under the
// program's name, and the next step runs.
#include <exception>
#include <iostream>
#include <string>

namespace platform {

inline void warn(const char* program, const std::string& message)
{
    std::cerr << program << ": " << message << '\n';
}

template <typename Step> void runStep(const char* program, const char* name, Step step)
{
    try {
        step();
    } catch (const std::exception& error) {
        warn(program, std::string("start-up skipped ") + name + ": " + error.what());
    }
}

} // namespace platform
