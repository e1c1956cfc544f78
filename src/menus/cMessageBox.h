#pragma once
// A dialog of text lines from "common/messagebox.xml" (children of "texts",
// ids 1000, 1001, ...) whose lines can be replaced at run time.

#include "cString.h"
#include "system/dialogs/cDialog.h"

class cMessageBox : public cDialog {
public:
    static constexpr const char* kFileName = "common/messagebox.xml";
    static constexpr int kFirstLineId = 1000;

    cMessageBox();
    // Line n (nothing when the layout has no such line).
    void setText(const Engine::cWString& text, int line);
    Engine::cWString getText(int line);
    int lineCount() const { return m_lines; }

private:
    int m_lines = 0;
};
