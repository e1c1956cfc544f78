#pragma once
// The registry of loaded resources, reached through its singleton pointer.
// Every resource is loaded on first request by its lower-cased name, shared
// by use count and deleted when its last user releases it. The registry also
// keeps the texture-variant table ("textures.xml") and the atlas table
// ("atlases.xml").
//
// Operations other than the three pure ones have neutral defaults, so small
// stand-ins of the registry (for tests of the resource base or the file
// layer) only implement what they need.

#include "cRect.h"
#include "cSingleton.h"
#include "cString.h"
#include "cVector2.h"
#include "iResource.h"

#include <functional>
#include <set>
#include <utility>

namespace Engine {

class iXML;
class cTexture;
class cFont;
class cSoundResource;
class cShader;
class iMesh;
class cAnimation;

class iResourceManager : public cSingleton<iResourceManager> {
public:
    // A sub-texture packed into an atlas texture.
    struct SubTextureInfo {
        cVector2 position;
        cVector2 size;
        int atlasIndex = 0;   // position in the atlas name list
    };

    // One logical texture name: a normal and a high-resolution set. The
    // rectangles hold x, y, width and height in left, top, right and bottom,
    // as a sprite's own rectangle does.
    struct sTextureInfo {
        cString texture1;
        cString texture2;
        cRect rect1;
        cRect rect2;
        cString font1;
        cString font2;
    };

    using NameSet = std::set<cString>;
    using ReloadHook = std::function<void(iResourceManager* manager)>;

    // The classes of resources made by registered creators. Each kind's
    // getter answers the class named beside it.
    enum eCreatorKind {
        CK_TEXTURE,      // cTexture, from a file of the packs
        CK_WEB_TEXTURE,  // cTexture (a web texture), for "http://" and "https://" names
        CK_FONT,         // cFont
        CK_SHADER,       // cShader
        CK_SOUND,        // cSoundResource
        CK_MESH,         // iMesh (the mesh factory)
        CK_ANIMATION,    // cAnimation
        CK_COUNT
    };

    // How the resources of one kind are made. The module of each kind
    // registers its creator (see registerCreator); a kind without one cannot
    // be requested yet. XML documents are made by the registry itself.
    struct sCreator {
        // Constructs the resource of a lower-cased name with one use; may
        // throw the kind's load errors, which pass through the request.
        std::function<iResource*(const cString& name)> create;
        // Turns a resource of this kind into the class its getter answers.
        void* (*toClass)(iResource* resource) = nullptr;
    };

    // Access to the atlas flag kept by the texture class.
    struct sAtlasFlag {
        std::function<void(cTexture* texture)> set;
        std::function<bool(const cTexture* texture)> get;
    };

    ~iResourceManager() override = default;

    // The set of texture files that must be loaded to show those names.
    virtual void collectTextureFiles(const NameSet& names, NameSet& files) { (void)names; (void)files; }
    virtual cTexture* getTexture(const cString& name) { (void)name; return nullptr; }
    virtual cFont* getFont(const cString& name) { (void)name; return nullptr; }
    virtual cSoundResource* getSound(const cString& name) { (void)name; return nullptr; }
    virtual iMesh* getMesh(const cString& name) { (void)name; return nullptr; }
    virtual cAnimation* getAnimation(const cString& name) { (void)name; return nullptr; }
    // The document of that file (text or binary XML), loaded on first use and
    // registered by name with one more use; null when the file does not exist.
    virtual iXML* getXML(const cString& name) = 0;
    // Removes the resource from every table; an unregistered one is ignored.
    virtual void forget(iResource* resource) = 0;
    // The same by name: the next request of that name loads it again.
    virtual void forget(const cString& name) = 0;
    // Deletes every tracked resource of the sound kind.
    virtual void deleteSounds() {}
    // unload on every tracked resource.
    virtual void unloadAll() {}
    // The reload hook when one is set, else reload on every tracked resource.
    virtual void reloadAll() {}
    // unload then reload of every registered texture.
    virtual void restoreTextures() {}
    // The registered name; throws "Unknown resource." for an unregistered one.
    virtual const cString& getName(const iResource* resource) const
    {
        (void)resource;
        throw "Unknown resource.";
    }
    // Writes the list of registered resources as UTF-16 XML.
    virtual void dumpLog(const cString& path) { (void)path; }
    // Requests the resources named by the children first to last - 1.
    virtual void preloadFromXML(const iXML* document, size_t first, size_t last)
    {
        (void)document; (void)first; (void)last;
    }
    // Both delete every registered resource without users.
    virtual void releaseUnused() {}
    virtual void purgeUnused() {}
    virtual void getLoadedNames(NameSet& names) const { names.clear(); }
    // Requests the resource by its extension's kind and keeps that use;
    // false when no resource came (nothing is kept then).
    virtual bool preload(const cString& name)
    {
        (void)name;
        return false;
    }
    // Gives one use back; the last use deletes the resource.
    virtual void release(const cString& name) { (void)name; }
    virtual bool isAtlasName(const cString& name) const { (void)name; return false; }
    virtual bool isAtlasTexture(const cTexture* texture) const { (void)texture; return false; }
    virtual bool hasSubtexture(const cString& name) const { (void)name; return false; }
    virtual bool hasSubtexture(const iResource* resource) const { (void)resource; return false; }
    virtual SubTextureInfo getSubtextureInfo(const cString& name) const { (void)name; return {}; }
    // Replaces the name in place by its variant of the textures table.
    virtual void resolveTextureName(cString& name) const { (void)name; }
    virtual bool hasTextureInfo(const cString& name) const { (void)name; return false; }
    virtual void getTextureRect(const cString& name, cRect& rect) const { (void)name; (void)rect; }
    virtual void getFontName(const cString& name, cString& font) const { (void)name; (void)font; }
    virtual cShader* getShader(const cString& name) { (void)name; return nullptr; }
    virtual void setReloadHook(ReloadHook hook) { (void)hook; }

    // ---- creators of the resource kinds -------------------------------------

    virtual void setCreator(eCreatorKind kind, sCreator creator) { (void)kind; (void)creator; }
    virtual void setAtlasFlag(sAtlasFlag access) { (void)access; }

    template <eCreatorKind K> struct CreatorClass;

    // Registers a creator from a function that answers a new object of the
    // kind's class (or of a class derived from it), for example
    //   registerCreator<CK_TEXTURE>([](const cString& n) { return new cTexture(n); });
    // The class must be complete where this is called.
    template <eCreatorKind K, class Make>
    void registerCreator(Make make)
    {
        using T = typename CreatorClass<K>::type;
        sCreator creator;
        creator.create = [make = std::move(make)](const cString& name) -> iResource* {
            T* made = make(name);
            return made;
        };
        creator.toClass = [](iResource* resource) -> void* { return static_cast<T*>(resource); };
        setCreator(K, std::move(creator));
    }
};

template <> struct iResourceManager::CreatorClass<iResourceManager::CK_TEXTURE> { using type = cTexture; };
template <> struct iResourceManager::CreatorClass<iResourceManager::CK_WEB_TEXTURE> { using type = cTexture; };
template <> struct iResourceManager::CreatorClass<iResourceManager::CK_FONT> { using type = cFont; };
template <> struct iResourceManager::CreatorClass<iResourceManager::CK_SHADER> { using type = cShader; };
template <> struct iResourceManager::CreatorClass<iResourceManager::CK_SOUND> { using type = cSoundResource; };
template <> struct iResourceManager::CreatorClass<iResourceManager::CK_MESH> { using type = iMesh; };
template <> struct iResourceManager::CreatorClass<iResourceManager::CK_ANIMATION> { using type = cAnimation; };

} // namespace Engine
