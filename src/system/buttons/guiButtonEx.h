#pragma once
// A button whose state groups carry further sprites drawn on top of the
// main sprite, relative to it.

#include "guiButton.h"

#include <map>

class guiButtonEx : public guiButton {
public:
    using Layers = SpriteList;

    struct sGroup {
        unsigned int id = 0;
        Layers out;
        Layers pressed;
        Layers disabled;
    };

    guiButtonEx(int id, const Engine::iXML* parent, const char* tag);
    guiButtonEx(int id, const Engine::iXML* element);
    ~guiButtonEx() override;

    void draw() override;
    void reset() override;
    void reloadTextures() override;
    void setState(unsigned int state) override;
    void updateVisual() override;
    void load(const Engine::iXML* element) override;
    void loadGroup(const Engine::iXML* group) override;

    const Layers& getCurrentLayers() const { return m_layers; }

protected:
    Layers m_layers;
    std::map<unsigned int, sGroup> m_layerGroups;
};
