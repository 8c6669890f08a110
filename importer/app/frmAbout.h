#pragma once
// The about box of the import program, shown without blocking the main window.
#include "platform/ui/AboutBox.h"

namespace encoder {

class frmAbout : public platform::AboutBox {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);
};

} // namespace encoder
