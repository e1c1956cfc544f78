#pragma once
// The engine's registry of loaded resources and its two texture tables.

#include "iResourceManager.h"

#include <array>
#include <map>
#include <vector>

namespace Engine {

class cResourceManager : public iResourceManager {
public:
    // Sub-texture to atlas steps that a texture name may take before it is
    // refused (a cycle in outside data must not loop).
    static constexpr int kMaxTextureHops = 8;

    // Reads "atlases.xml" and "textures.xml" through the file manager.
    cResourceManager();
    // Deletes every registered resource.
    ~cResourceManager() override;

    void collectTextureFiles(const NameSet& names, NameSet& files) override;
    cTexture* getTexture(const cString& name) override;
    cFont* getFont(const cString& name) override;
    cSoundResource* getSound(const cString& name) override;
    iMesh* getMesh(const cString& name) override;
    cAnimation* getAnimation(const cString& name) override;
    iXML* getXML(const cString& name) override;
    void forget(iResource* resource) override;
    void forget(const cString& name) override;
    void deleteSounds() override;
    void unloadAll() override;
    void reloadAll() override;
    void restoreTextures() override;
    const cString& getName(const iResource* resource) const override;
    void dumpLog(const cString& path) override;
    void preloadFromXML(const iXML* document, size_t first, size_t last) override;
    void releaseUnused() override;
    void purgeUnused() override;
    void getLoadedNames(NameSet& names) const override;
    bool preload(const cString& name) override;
    void release(const cString& name) override;
    bool isAtlasName(const cString& name) const override;
    bool isAtlasTexture(const cTexture* texture) const override;
    bool hasSubtexture(const cString& name) const override;
    bool hasSubtexture(const iResource* resource) const override;
    SubTextureInfo getSubtextureInfo(const cString& name) const override;
    void resolveTextureName(cString& name) const override;
    bool hasTextureInfo(const cString& name) const override;
    void getTextureRect(const cString& name, cRect& rect) const override;
    void getFontName(const cString& name, cString& font) const override;
    cShader* getShader(const cString& name) override;
    void setReloadHook(ReloadHook hook) override;

    void setCreator(eCreatorKind kind, sCreator creator) override;
    void setAtlasFlag(sAtlasFlag access) override;

    // The registered resource of a lower-cased name, or null.
    iResource* findResource(const cString& name) const;
    // The kind named by a file's extension; RT_UNKNOWN for any other.
    static iResource::eResourceType getTypeByExtension(const cString& name);
    // The texture file a name stands for: its variant, then the atlas of
    // each sub-texture it names, at most kMaxTextureHops times. false (with
    // a log line) when the chain is longer; throughAtlas tells whether a
    // sub-texture was crossed.
    bool resolveTextureFile(const cString& name, cString& file, bool& throughAtlas) const;

    const std::vector<cString>& getAtlasNames() const { return m_atlasNames; }

private:
    using NameTable = std::map<cString, iResource*>;

    void readAtlases();
    void readAtlasMap(const cString& mapName, int atlasIndex);
    void readTextureVariants();
    // Reads a registered document once and drops it again.
    void dropDocument(const cString& name);

    // The typed lookup: the registered resource of that type (one more use)
    // or a new one from the kind's creator; null without a creator.
    // createName: the name handed to the creator when it is not the key (web URLs keep their case).
    iResource* request(const cString& lowerName, eCreatorKind kind, bool* created = nullptr,
                       const cString* createName = nullptr);
    iResource* requestTexture(const cString& name);
    iResource* requestXML(const cString& name);
    iResource* requestOfType(iResource::eResourceType type, const cString& name);
    void registerResource(const cString& lowerName, iResource* resource);
    // The class a resource's getter answers (through the creator of its type).
    void* toClass(iResource* resource) const;
    // Deletes the given resources that are still registered, one by one.
    void deleteRegistered(const std::vector<iResource*>& resources);
    bool useHighResolution() const;
    const sTextureInfo* findTextureInfo(const cString& name) const;

    NameTable m_names;
    std::map<const iResource*, cString> m_reverse;
    std::set<iResource*> m_tracked;
    std::vector<cString> m_atlasNames;
    std::map<cString, SubTextureInfo> m_subTextures;
    ReloadHook m_reloadHook;
    std::map<cString, sTextureInfo> m_textureInfos;
    std::array<sCreator, CK_COUNT> m_creators;
    sAtlasFlag m_atlasFlag;
};

} // namespace Engine
