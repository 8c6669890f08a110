#pragma once
// What the report program's window tests share: the world and services of ReporterWorld.h, and the
// main window made in that world with the end of the program recorded.
#include "reporter/app/Form1.h"
#include "tests/reporter/core/ReporterWorld.h"

#include <memory>

namespace reporter::testing {

// The main window of a test, with scripted dialogs and the end of the program recorded.
class ReporterTest : public ReporterWorldTest {
protected:
    void make()
    {
        form = std::make_unique<Form1>(module, services);
        form->setTrayAvailable(trayAvailable);
        form->setEndProgram([this](int status) { endStatus = status; });
    }
    void start()
    {
        make();
        form->Form_Load();
    }

    template <typename T> T* child(const char* name) const
    {
        T* found = form->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    bool trayAvailable = true;
    int endStatus = -1; // -1: the program did not end
    std::unique_ptr<Form1> form;
};

} // namespace reporter::testing
