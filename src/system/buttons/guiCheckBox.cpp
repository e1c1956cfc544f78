/*
 * Toggles its state on a completed click, reported as 1 by the base button.
 */
#include "guiCheckBox.h"

guiCheckBox::guiCheckBox(int id, const Engine::iXML* element) : guiButtonEx(id, element) {}

guiCheckBox::guiCheckBox(int id, const Engine::iXML* parent, const char* tag) : guiButtonEx(id, parent, tag) {}

int guiCheckBox::onClick(bool down)
{
    if (guiButton::onClick(down) != 1)
        return 0;
    // Parity decides: state 2 goes to 1, state 3 to 0.
    setState(m_state % 2 == 0 ? 1 : 0);
    return 1;
}
