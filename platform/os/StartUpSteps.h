#pragma once
// What a program's start-up does with a step it may skip: the cause goes to standard error under the
// program's name, and the next step runs.
#include "platform/os/Diagnostic.h"

#include <exception>
#include <string>

namespace platform {

inline void warn(const char* program, const std::string& message)
{
    writeDiagnostic(QString::fromUtf8(program), QString::fromStdString(message));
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
