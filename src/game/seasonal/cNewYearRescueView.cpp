#include "cNewYearRescueView.h"

cNewYearRescueView::cNewYearRescueView() : cDialog(kFileName)
{
    setLeftButtonCallback(&cNewYearRescueView::onLeft, this);
    setRightButtonCallback(&cNewYearRescueView::onRight, this);
}

void cNewYearRescueView::setCallbacks(ButtonCallback left, void* leftData, ButtonCallback right, void* rightData)
{
    m_left = left;
    m_leftData = leftData;
    m_right = right;
    m_rightData = rightData;
}

void cNewYearRescueView::show(bool visible)
{
    if (visible)
        m_taken = false;
    cDialog::show(visible);
}

bool cNewYearRescueView::processInput(float frameTime)
{
    return isShown() && cDialog::processInput(frameTime);
}

void cNewYearRescueView::onLeft(void* data)
{
    auto* view = static_cast<cNewYearRescueView*>(data);
    view->m_taken = true;
    if (view->m_left)
        view->m_left(view->m_leftData);
}

void cNewYearRescueView::onRight(void* data)
{
    auto* view = static_cast<cNewYearRescueView*>(data);
    if (view->m_right)
        view->m_right(view->m_rightData);
}
