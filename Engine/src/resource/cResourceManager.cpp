/*
 * Keeps loaded resources under their lower-cased names and hands them out with a use count. A
 * request adds a user to the entry it finds; otherwise it calls the creator set for that kind and
 * enters the result in m_names and m_reverse, which mirror each other. Texture names first pass
 * through the variant and sub-texture tables, read from XML in the constructor, so a texture is
 * registered under the file that holds it. m_tracked is the subset that unloadAll and reloadAll
 * walk. A kind's creator has to be set before the first request that must load something of that
 * kind.
 */
#include "resource/cResourceManager.h"

#include "Conversions.h"
#include "EngineAssert.h"
#include "FileHelpers.h"
#include "Platform.h"
#include "cXML.h"
#include "iFileManager.h"
#include "iGraphics.h"

#include <cmath>
#include <cstdint>
#include <locale>
#include <memory>
#include <sstream>
#include <utility>

namespace Engine {

namespace {

const char* const kAtlasesFile = "atlases.xml";
const char* const kTexturesFile = "textures.xml";

cString lowered(const cString& name)
{
    cString out(name);
    out.toLower();
    return out;
}

bool startsWith(const cString& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The test is case-sensitive, so callers pass names that are already lower-cased.
bool isWebName(const cString& name)
{
    return startsWith(name, "http://") || startsWith(name, "https://");
}

// Both texture kinds map to one type, so a texture loaded from the web also satisfies a plain
// texture request for the same name.
iResource::eResourceType typeOfKind(iResourceManager::eCreatorKind kind)
{
    switch (kind) {
    case iResourceManager::CK_TEXTURE:
    case iResourceManager::CK_WEB_TEXTURE: return iResource::RT_TEXTURE;
    case iResourceManager::CK_FONT: return iResource::RT_FONT;
    case iResourceManager::CK_SHADER: return iResource::RT_SHADER;
    case iResourceManager::CK_SOUND: return iResource::RT_SOUND;
    case iResourceManager::CK_MESH: return iResource::RT_MESH;
    case iResourceManager::CK_ANIMATION: return iResource::RT_ANIMATION;
    case iResourceManager::CK_COUNT: break;
    }
    return iResource::RT_UNKNOWN;
}

// Reads N numbers from outside data, each but the last followed by one
// separator character; after the last at most one separator and blanks.
// false for a missing, malformed, out-of-range or non-finite number.
template <size_t N>
bool readNumbers(const cWString& text, float (&out)[N])
{
    std::wistringstream in(text);
    // The classic locale keeps the point as decimal sign, whatever locale the program runs under.
    in.imbue(std::locale::classic());
    for (size_t i = 0; i < N; ++i) {
        float value = 0;
        in >> value;
        if (in.fail() || !std::isfinite(value))
            return false;
        out[i] = value;
        // The separator can be any character. For two numbers, "10,20" reads 10, drops the comma
        // and reads 20, while "10" alone fails here because nothing follows.
        if (i + 1 < N && in.get() == std::char_traits<wchar_t>::eof())
            return false;
    }
    // Takes the optional last separator. "10,20, " passes, but "10,20,30" leaves "30" in the
    // stream and is refused.
    in.get();
    in >> std::ws;
    return in.peek() == std::char_traits<wchar_t>::eof();
}

// The two failures are kept apart so that the log can name the cause.
enum class eRectRead { OK, BAD_NUMBER, NEGATIVE_SIZE };

// A rectangle "x,y,width,height" of outside data, read as sprites read their
// own "rect": the four numbers go into left, top, right and bottom as they
// are, so right and bottom hold the width and height.
eRectRead readRect(const cWString& text, cRect& rect)
{
    // The numbers land in a local array first, so a failure leaves rect as it was.
    float v[4];
    if (!readNumbers(text, v))
        return eRectRead::BAD_NUMBER;
    if (v[2] < 0 || v[3] < 0)
        return eRectRead::NEGATIVE_SIZE;
    rect.left = v[0];
    rect.top = v[1];
    rect.right = v[2];
    rect.bottom = v[3];
    // Cleared for a zero-sized rectangle too: a rectangle that was read counts as set.
    rect.empty = false;
    return eRectRead::OK;
}

// One text of a child element as a name: lower-cased, slashes for backslashes.
bool readNameNode(const iXML* element, const char* tag, cString& out)
{
    if (!element->getNode(tag, out) || out.empty())
        return false;
    // The lookups only lower the case, so "UI\Icon.PNG" is stored as "ui/icon.png" and callers
    // must ask with forward slashes.
    out.toLower();
    replaceTokens(out, '\\', '/');
    return true;
}

// UTF-16 code units of a wide text (4-byte characters).
std::vector<uint16_t> toUtf16(const cWString& text)
{
    std::vector<uint16_t> units;
    units.reserve(text.size());
    for (wchar_t c : text) {
        const uint32_t code = static_cast<uint32_t>(c);
        // Codes above 0xFFFF need a surrogate pair. For 0x1F600, v is 0xF600; its upper bits give
        // 0xD83D and its lower ten bits 0xDE00.
        if (code >= 0x10000 && code <= 0x10FFFF) {
            const uint32_t v = code - 0x10000;
            units.push_back(static_cast<uint16_t>(0xD800 + (v >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(code));
        }
    }
    return units;
}

} // namespace

// ---- construction -------------------------------------------------------------------

cResourceManager::cResourceManager()
{
    // Both readers go through the file manager, which has to exist by now. Without it the tables
    // stay empty and every texture name resolves to its own lower-cased form.
    readAtlases();
    readTextureVariants();
}

cResourceManager::~cResourceManager()
{
    // Each entry leaves the tables before its object goes, so a destructor
    // that releases other resources finds consistent tables.
    while (!m_names.empty()) {
        // begin() is taken afresh on each pass, because a deletion may remove further entries and
        // invalidate a kept iterator.
        const auto first = m_names.begin();
        iResource* resource = first->second;
        m_reverse.erase(resource);
        m_tracked.erase(resource);
        m_names.erase(first);
        delete resource;
    }
    m_reverse.clear();
    m_tracked.clear();
    m_atlasNames.clear();
    m_subTextures.clear();
    m_textureInfos.clear();
}

// Deletes the document whatever its use count, so the caller must be done with every pointer into
// it. The name is looked up as given and has to be lower-case already.
void cResourceManager::dropDocument(const cString& name)
{
    iResource* document = findResource(name);
    if (!document)
        return;
    forget(document);
    delete document;
}

void cResourceManager::readAtlases()
{
    iFileManager* files = iFileManager::m_this;
    if (!files || !files->exists(kAtlasesFile))
        return;
    const iXML* document = getXML(kAtlasesFile);
    if (!document)
        return;
    size_t position = 0;
    for (auto it = document->childrenBegin(); it != document->childrenEnd(); ++it, ++position) {
        const iXML* atlas = it->second;
        cString path;
        cString map;
        if (!readNameNode(atlas, "Path", path) || !atlas->getNode("Map", map) || map.empty()) {
            Platform::log("(WW) RES_MGR: %s: atlas %zu without Path or Map, skipped", kAtlasesFile, position);
            continue;
        }
        // The index counts accepted atlases, not document entries: if the first atlas is skipped,
        // the second gets index 0. Sub-textures store this index, so the order of m_atlasNames
        // must not change afterwards.
        m_atlasNames.push_back(path);
        readAtlasMap(map, static_cast<int>(m_atlasNames.size() - 1));
    }
    // The tables hold copies of the strings, so the document is no longer needed.
    dropDocument(kAtlasesFile);
}

void cResourceManager::readAtlasMap(const cString& mapName, int atlasIndex)
{
    const iXML* map = getXML(mapName);   // the map stays registered
    if (!map) {
        Platform::log("(WW) RES_MGR: atlas map '%s' not found", mapName.c_str());
        return;
    }
    // position counts skipped entries too, so the number in the log is the entry's place in the
    // document.
    size_t position = 0;
    for (auto it = map->childrenBegin(); it != map->childrenEnd(); ++it, ++position) {
        const iXML* entry = it->second;
        cString name;
        cWString posText;
        cWString sizeText;
        if (!readNameNode(entry, "Name", name) || !entry->getNode("Pos", posText) ||
            !entry->getNode("Size", sizeText)) {
            Platform::log("(WW) RES_MGR: %s: entry %zu without Name, Pos or Size, skipped",
                          mapName.c_str(), position);
            continue;
        }
        float pos[2];
        float size[2];
        if (!readNumbers(posText, pos) || !readNumbers(sizeText, size)) {
            Platform::log("(WW) RES_MGR: %s: entry '%s' has a bad Pos or Size, skipped",
                          mapName.c_str(), name.c_str());
            continue;
        }
        // Zero is accepted as a size; only negative values are refused.
        if (size[0] < 0 || size[1] < 0) {
            Platform::log("(WW) RES_MGR: %s: entry '%s' has a negative Size, skipped",
                          mapName.c_str(), name.c_str());
            continue;
        }
        SubTextureInfo info;
        info.position = cVector2(pos[0], pos[1]);
        info.size = cVector2(size[0], size[1]);
        info.atlasIndex = atlasIndex;
        // This holds across atlases as well: an atlas listed earlier in the document beats a later
        // one.
        m_subTextures.emplace(name, info);   // the first entry of a name wins
    }
}

void cResourceManager::readTextureVariants()
{
    iFileManager* files = iFileManager::m_this;
    // Existence is checked first, so getXML is not asked for a document that is not there.
    const iXML* document = (files && files->exists(kTexturesFile)) ? getXML(kTexturesFile) : nullptr;
    if (!document) {
        Platform::log("textures.xml not found!");
        return;
    }
    size_t position = 0;
    for (auto it = document->childrenBegin(); it != document->childrenEnd(); ++it, ++position) {
        const iXML* entry = it->second;
        // findTextureInfo searches with a lower-cased name, so the key has to be stored that way.
        const cString key = lowered(cString(entry->getAttribute("name")));
        if (key.empty()) {
            Platform::log("(WW) RES_MGR: %s: entry %zu without name, skipped", kTexturesFile, position);
            continue;
        }
        sTextureInfo info;
        info.texture1 = lowered(cString(entry->getAttribute("texture1")));
        info.texture2 = lowered(cString(entry->getAttribute("texture2")));
        bool usable = true;
        for (const auto& rect : {std::make_pair("rect1", &info.rect1), std::make_pair("rect2", &info.rect2)}) {
            const cWString& text = entry->getAttribute(rect.first);
            // A missing rectangle is no error; the field keeps its default value.
            const eRectRead read = text.empty() ? eRectRead::OK : readRect(text, *rect.second);
            if (read == eRectRead::OK)
                continue;
            Platform::log("(WW) RES_MGR: %s: entry '%s' has %s in \"%s\", skipped", kTexturesFile, key.c_str(),
                          read == eRectRead::NEGATIVE_SIZE ? "a negative width or height" : "a bad rectangle",
                          rect.first);
            // The break leaves only the loop over the two rectangles, so the flag carries the
            // decision to skip the whole entry.
            usable = false;
            break;
        }
        if (!usable)
            continue;
        // Font names keep their case here; getFont lowers whatever name it is given.
        info.font1 << entry->getAttribute("font1");
        info.font2 << entry->getAttribute("font2");
        // A repeated name replaces the earlier entry, the opposite of the sub-texture table, where
        // the first one stays.
        m_textureInfos[key] = info;
    }
    dropDocument(kTexturesFile);
}

// ---- registry -----------------------------------------------------------------------

iResource* cResourceManager::findResource(const cString& name) const
{
    // An exact match that adds no user, so callers lower the name first and count the use
    // themselves.
    const auto found = m_names.find(name);
    return found == m_names.end() ? nullptr : found->second;
}

// The two maps must change together: forget finds the name through m_reverse and then clears
// m_names. An entry of the same name would be overwritten, so callers look it up beforehand.
void cResourceManager::registerResource(const cString& lowerName, iResource* resource)
{
    m_names[lowerName] = resource;
    m_reverse[resource] = lowerName;
}

// Finds or creates the resource of a name. createName, when given, goes to the creator in place of
// lowerName, but the entry is still made under lowerName. created tells a new resource from a
// found one.
iResource* cResourceManager::request(const cString& lowerName, eCreatorKind kind, bool* created,
                                     const cString* createName)
{
    if (created)
        *created = false;
    if (iResource* found = findResource(lowerName)) {
        // One name can hold only one type. Asking for a loaded font as a sound throws this C
        // string instead of returning a pointer of the wrong class.
        if (found->getType() != typeOfKind(kind))
            throw "Wrong resource type.";
        found->addRef();
        return found;
    }
    const sCreator& creator = m_creators[kind];
    if (!creator.create) {
        Platform::log("(EE) RES_MGR: no loader for '%s'", lowerName.c_str());
        return nullptr;
    }
    iResource* resource = creator.create(createName ? *createName : lowerName);
    if (!resource)
        return nullptr;
    // Registered only after the creator succeeded, so a failed load leaves no entry and the next
    // request tries again. No addRef is made here: a new resource goes out with the count it was
    // constructed with.
    registerResource(lowerName, resource);
    if (created)
        *created = true;
    return resource;
}

// Gives the resource as a pointer to its concrete class, using the first converter set for its
// type. The getters cast the void pointer straight back, so a converter must return exactly the
// class its getter names.
void* cResourceManager::toClass(iResource* resource) const
{
    if (!resource)
        return nullptr;
    for (size_t kind = 0; kind < m_creators.size(); ++kind) {
        const sCreator& creator = m_creators[kind];
        if (typeOfKind(static_cast<eCreatorKind>(kind)) == resource->getType() && creator.toClass)
            return creator.toClass(resource);
    }
    return nullptr;
}

void cResourceManager::setCreator(eCreatorKind kind, sCreator creator)
{
    // The range check protects the index into m_creators. A creator without toClass is refused
    // because its resources would load but reach the getters as null. An empty creator is accepted
    // and removes the loader.
    if (kind < 0 || kind >= CK_COUNT || (creator.create && !creator.toClass)) {
        Platform::log("(EE) RES_MGR: creator %d refused", static_cast<int>(kind));
        return;
    }
    m_creators[kind] = std::move(creator);
}

// Either function may be left empty; requestTexture and isAtlasTexture test theirs before the
// call.
void cResourceManager::setAtlasFlag(sAtlasFlag access)
{
    m_atlasFlag = std::move(access);
}

iResource* cResourceManager::requestXML(const cString& name)
{
    const cString key = lowered(name);
    if (iResource* found = findResource(key)) {
        // The type alone is not enough, since getXML casts the result to iXML and would otherwise
        // turn a mismatch into null.
        if (found->getType() != iResource::RT_XML || !dynamic_cast<iXML*>(found))
            throw "Wrong resource type.";
        found->addRef();
        return found;
    }
    auto document = std::make_unique<cXML>(key);
    // A file that exists but did not load is still registered, so later requests get the same
    // document back instead of reading the file again.
    if (!document->isLoaded()) {
        iFileManager* files = iFileManager::m_this;
        if (!files || !files->exists(key))
            return nullptr;   // no such file: nothing is registered
    }
    // Loading it may have requested other documents, never this one.
    if (iResource* found = findResource(key)) {
        found->addRef();
        return found;
    }
    // Ownership passes from the unique_ptr to the tables here; until this point an early return
    // frees the document.
    iResource* resource = document.release();
    registerResource(key, resource);
    return resource;
}

// The use taken by requestXML belongs to the caller.
iXML* cResourceManager::getXML(const cString& name)
{
    return dynamic_cast<iXML*>(requestXML(name));
}

// Follows a name to the file that holds its pixels: the variant table is applied first, then each
// sub-texture is replaced by its atlas, whose name goes through the variant table again. For
// example, "icon.png" inside an atlas "ui.png" ends as "ui.png" with throughAtlas set. On false,
// file holds the name at which the search stopped.
bool cResourceManager::resolveTextureFile(const cString& name, cString& file, bool& throughAtlas) const
{
    throughAtlas = false;
    file = lowered(name);
    resolveTextureName(file);
    for (int hops = 0;; ++hops) {
        const auto sub = m_subTextures.find(file);
        if (sub == m_subTextures.end())
            return true;
        const int index = sub->second.atlasIndex;
        // The limit ends a cycle, such as an atlas listed as a sub-texture of itself. It is tested
        // only while the name is still a sub-texture, so a name that resolves after exactly
        // kMaxTextureHops steps is accepted.
        if (hops == kMaxTextureHops || index < 0 || static_cast<size_t>(index) >= m_atlasNames.size()) {
            Platform::log("(EE) RES_MGR: texture '%s' still names a sub-texture ('%s') after %d atlas steps, refused",
                          name.c_str(), file.c_str(), hops);
            return false;
        }
        file = lowered(m_atlasNames[static_cast<size_t>(index)]);
        resolveTextureName(file);
        throughAtlas = true;
    }
}

iResource* cResourceManager::requestTexture(const cString& name)
{
    cString file;
    bool throughAtlas = false;
    if (!resolveTextureFile(name, file, throughAtlas))
        return nullptr;
    // A URL is registered lower-cased but requested exactly as given.
    const bool web = isWebName(file);
    // The caller's spelling is used only if resolution left the name unchanged; otherwise it names
    // something other than the file to be loaded.
    const bool asGiven = web && file == lowered(name);
    iResource* texture = request(file, web ? CK_WEB_TEXTURE : CK_TEXTURE, nullptr, asGiven ? &name : nullptr);
    if (!texture)
        return nullptr;
    // m_tracked is a set of pointers, so repeated requests add nothing.
    m_tracked.insert(texture);
    // The flag is set on each request that came through an atlas, also when the texture was loaded
    // earlier under its own name.
    if (throughAtlas && m_atlasFlag.set)
        m_atlasFlag.set(static_cast<cTexture*>(toClass(texture)));
    return texture;
}

// A failed request travels through toClass as null, so the caller gets null and no exception. A
// name held by another type still throws.
cTexture* cResourceManager::getTexture(const cString& name)
{
    return static_cast<cTexture*>(toClass(requestTexture(name)));
}

// Goes straight to request and skips m_tracked, so unloadAll and reloadAll leave fonts alone.
cFont* cResourceManager::getFont(const cString& name)
{
    return static_cast<cFont*>(toClass(request(lowered(name), CK_FONT)));
}

cSoundResource* cResourceManager::getSound(const cString& name)
{
    return static_cast<cSoundResource*>(toClass(request(lowered(name), CK_SOUND)));
}

// Takes the way through requestOfType because that is where a mesh enters m_tracked; getShader
// does the same for shaders.
iMesh* cResourceManager::getMesh(const cString& name)
{
    return static_cast<iMesh*>(toClass(requestOfType(iResource::RT_MESH, name)));
}

cAnimation* cResourceManager::getAnimation(const cString& name)
{
    return static_cast<cAnimation*>(toClass(request(lowered(name), CK_ANIMATION)));
}

cShader* cResourceManager::getShader(const cString& name)
{
    return static_cast<cShader*>(toClass(requestOfType(iResource::RT_SHADER, name)));
}

// The common entry for a type known only at run time. A resource it returns carries one use that
// the caller has to give back.
iResource* cResourceManager::requestOfType(iResource::eResourceType type, const cString& name)
{
    switch (type) {
    case iResource::RT_TEXTURE:
        return requestTexture(name);
    case iResource::RT_XML:
        return requestXML(name);
    case iResource::RT_FONT:
        return request(lowered(name), CK_FONT);
    case iResource::RT_SHADER: {
        iResource* shader = request(lowered(name), CK_SHADER);
        if (shader)
            m_tracked.insert(shader);
        return shader;
    }
    case iResource::RT_SOUND:
        return request(lowered(name), CK_SOUND);
    case iResource::RT_MESH: {
        // A mesh that is found was tracked when it was created, so only a new one is inserted.
        bool created = false;
        iResource* mesh = request(lowered(name), CK_MESH, &created);
        if (created)
            m_tracked.insert(mesh);
        return mesh;
    }
    case iResource::RT_ANIMATION:
        return request(lowered(name), CK_ANIMATION);
    case iResource::RT_UNKNOWN:
        break;
    }
    return nullptr;
}

// Takes the resource out of the tables without deleting it. It runs from the resource's own
// destructor too, so the pointer serves only as a key and is never followed; an unregistered
// pointer changes nothing.
void cResourceManager::forget(iResource* resource)
{
    const auto found = m_reverse.find(resource);
    if (found != m_reverse.end()) {
        const auto named = m_names.find(found->second);
        // The name may have passed to another resource meanwhile, and that entry must stay.
        if (named != m_names.end() && named->second == resource)
            m_names.erase(named);
        m_reverse.erase(found);
    }
    m_tracked.erase(resource);
}

// The object itself lives on, but the tables no longer own it: the next request for this name
// loads a new one, and getName throws for the old one.
void cResourceManager::forget(const cString& name)
{
    const auto found = m_names.find(lowered(name));
    if (found == m_names.end())
        return;
    iResource* resource = found->second;
    m_names.erase(found);
    m_reverse.erase(resource);
    m_tracked.erase(resource);
}

// Works on a list made beforehand, because each deletion changes the tables the list was taken
// from. Use counts are not looked at.
void cResourceManager::deleteRegistered(const std::vector<iResource*>& resources)
{
    for (iResource* resource : resources) {
        // An earlier deletion may already have taken this one with it.
        if (m_reverse.find(resource) == m_reverse.end())
            continue;
        // Removed from the tables before the deletion, so nothing can find the object while its
        // destructor runs.
        forget(resource);
        delete resource;
    }
}

void cResourceManager::deleteSounds()
{
    std::vector<iResource*> sounds;
    for (iResource* resource : m_tracked)
        if (resource->getType() == iResource::RT_SOUND)
            sounds.push_back(resource);
    deleteRegistered(sounds);
}

void cResourceManager::unloadAll()
{
    // A copy, so an unload that changes m_tracked does not disturb the loop.
    const std::vector<iResource*> tracked(m_tracked.begin(), m_tracked.end());
    for (iResource* resource : tracked)
        resource->unload();
}

void cResourceManager::reloadAll()
{
    if (m_tracked.empty())
        return;
    // The hook replaces the loop below and has to see to the reloading itself. It is not called
    // when nothing is tracked.
    if (m_reloadHook) {
        m_reloadHook(this);
        return;
    }
    const std::vector<iResource*> tracked(m_tracked.begin(), m_tracked.end());
    for (iResource* resource : tracked)
        resource->reload();
}

void cResourceManager::restoreTextures()
{
    // Gathered from m_names, not m_tracked, so that every registered texture is covered, and
    // before the first unload so the map is not walked while textures change.
    std::vector<iResource*> textures;
    for (const auto& entry : m_names)
        if (entry.second->getType() == iResource::RT_TEXTURE)
            textures.push_back(entry.second);
    for (iResource* texture : textures) {
        texture->unload();
        texture->reload();
    }
}

// The reference points into m_reverse and is good only until the resource is forgotten. A resource
// that is not registered throws a C string.
const cString& cResourceManager::getName(const iResource* resource) const
{
    const auto found = m_reverse.find(resource);
    if (found == m_reverse.end())
        throw "Unknown resource.";
    return found->second;
}

void cResourceManager::dumpLog(const cString& path)
{
    cString text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<ResourceLog>\n";
    for (const auto& entry : m_names) {
        // Names are escaped because a quote or ampersand would break the attribute. Path and Type
        // are the attributes preloadFromXML reads.
        text += "<Tag Path=\"" + xmlEscape(entry.first) + "\" Type=\"" +
                cString(static_cast<int>(entry.second->getType())) + "\" />\n";
    }
    text += "</ResourceLog>";
    // The declaration promises UTF-16, while wchar_t may be four bytes wide, so the text is
    // converted before writing.
    const std::vector<uint16_t> units = toUtf16(cWString(text));

    iFileManager* files = iFileManager::m_this;
    if (!files) {
        Platform::log("(EE) RES_MGR: no file manager for '%s'", path.c_str());
        return;
    }
    FilePtr file(files->create(path, true));
    if (!file)
        return;
    // write takes bytes, two for each unit.
    file->write(units.data(), units.size() * sizeof(uint16_t));
    file->close();
}

// Handles the children from first up to but not including last, so a caller can spread a long list
// over several calls. last may lie past the end: the loop stops at the first child that does not
// exist.
void cResourceManager::preloadFromXML(const iXML* document, size_t first, size_t last)
{
    if (!document)
        return;
    for (size_t index = first; index < last; ++index) {
        iXML* child = nullptr;
        if (!document->getChild(index, child))
            break;
        const cString path(child->getAttribute("Path"));
        int type = -1;
        type << child->getAttribute("Type");
        // Checked before the cast below, so a number outside the enum never becomes a resource
        // type.
        if (path.empty() || type < iResource::RT_TEXTURE || type > iResource::RT_ANIMATION)
            continue;
        const auto kind = static_cast<iResource::eResourceType>(type);
        iResource* resource = requestOfType(kind, path);
        // The registry keeps it; only a document keeps the use it took.
        if (resource && kind != iResource::RT_XML)
            resource->release();
    }
}

// Collects first and deletes afterwards, since deleting changes m_names. A resource that loses its
// last user through these deletions is not in the list and waits for the next call.
void cResourceManager::releaseUnused()
{
    std::vector<iResource*> unused;
    for (const auto& entry : m_names)
        if (!entry.second->isUsed())
            unused.push_back(entry.second);
    deleteRegistered(unused);
}

void cResourceManager::purgeUnused()
{
    releaseUnused();
}

void cResourceManager::getLoadedNames(NameSet& names) const
{
    names.clear();
    for (const auto& entry : m_names)
        names.insert(entry.first);
}

// The extension alone decides; the file is not opened. An unlisted extension gives RT_UNKNOWN, for
// which requestOfType returns null.
iResource::eResourceType cResourceManager::getTypeByExtension(const cString& name)
{
    static const std::map<cString, iResource::eResourceType> kTypes = {
        {"dds", iResource::RT_TEXTURE}, {"jng", iResource::RT_TEXTURE}, {"png", iResource::RT_TEXTURE},
        {"jpg", iResource::RT_TEXTURE}, {"tga", iResource::RT_TEXTURE}, {"bmp", iResource::RT_TEXTURE},
        {"pvr", iResource::RT_TEXTURE}, {"xml", iResource::RT_XML},     {"fnt", iResource::RT_FONT},
        {"vsh", iResource::RT_SHADER},  {"ogg", iResource::RT_SOUND},   {"wav", iResource::RT_SOUND},
        {"mesh", iResource::RT_MESH},   {"anim", iResource::RT_ANIMATION},
    };
    const auto found = kTypes.find(getFileExtension(name));
    return found == kTypes.end() ? iResource::RT_UNKNOWN : found->second;
}

// Unlike preloadFromXML, this keeps the use it takes, so the resource survives releaseUnused until
// someone releases it.
bool cResourceManager::preload(const cString& name)
{
    return requestOfType(getTypeByExtension(name), name) != nullptr;
}

// Gives back one use and deletes the resource with the last: a count of 2 drops to 1 and it stays,
// a count of 1 drops to 0 and it goes. The name is only lower-cased, not resolved through the
// texture tables, so a sub-texture has to be released by its atlas file.
void cResourceManager::release(const cString& name)
{
    iResource* resource = findResource(lowered(name));
    // A resource without users left answers false: it is never deleted twice.
    if (!resource || !resource->release())
        return;
    forget(resource);
    Platform::log("RES_MGR: deleting not used resource %s", lowered(name).c_str());
    delete resource;
}

// ---- texture tables -----------------------------------------------------------------

bool cResourceManager::isAtlasName(const cString& name) const
{
    // The stored names are lower-case with forward slashes, and the comparison is exact, so name
    // must come in that form.
    for (const cString& atlas : m_atlasNames)
        if (atlas == name)
            return true;
    return false;
}

bool cResourceManager::isAtlasTexture(const cTexture* texture) const
{
    return texture && m_atlasFlag.get && m_atlasFlag.get(texture);
}

bool cResourceManager::hasSubtexture(const cString& name) const
{
    return m_subTextures.count(lowered(name)) != 0;
}

bool cResourceManager::hasSubtexture(const iResource* resource) const
{
    return resource && hasSubtexture(resource->getName());
}

// An unknown name gives a default-constructed value; hasSubtexture tells the two cases apart.
iResourceManager::SubTextureInfo cResourceManager::getSubtextureInfo(const cString& name) const
{
    const auto found = m_subTextures.find(lowered(name));
    return found == m_subTextures.end() ? SubTextureInfo() : found->second;
}

bool cResourceManager::useHighResolution() const
{
    // Before the graphics device exists the screen counts as scale 1.
    const iGraphics* graphics = iGraphics::m_this;
    // A scale of 2 selects the high-resolution variants, 1.5 does not.
    return graphics && graphics->getScale() > 1.9f;
}

// The pointer leads into m_textureInfos, so it must not outlive the manager.
const iResourceManager::sTextureInfo* cResourceManager::findTextureInfo(const cString& name) const
{
    const auto found = m_textureInfos.find(lowered(name));
    return found == m_textureInfos.end() ? nullptr : &found->second;
}

// Replaces the name once, without looking the result up again. At high resolution texture2 is
// preferred and texture1 stands in when it is empty; with both empty the name stays.
void cResourceManager::resolveTextureName(cString& name) const
{
    const sTextureInfo* info = findTextureInfo(name);
    if (!info)
        return;
    if (useHighResolution() && !info->texture2.empty())
        name = info->texture2;
    else if (!info->texture1.empty())
        name = info->texture1;
}

// The name is compared as given with lower-cased keys, so the caller lowers it.
bool cResourceManager::hasTextureInfo(const cString& name) const
{
    return m_textureInfos.count(name) != 0;
}

void cResourceManager::getTextureRect(const cString& name, cRect& rect) const
{
    const sTextureInfo* info = findTextureInfo(name);
    if (!info)
        return;
    // The choice depends on the texture fields, as in resolveTextureName, so the rectangle belongs
    // to the image that function picks. With no entry or no texture, rect keeps the caller's
    // value.
    if (useHighResolution() && !info->texture2.empty())
        rect = info->rect2;
    else if (!info->texture1.empty())
        rect = info->rect1;
}

// name is a key of the texture table, not a font. The fallback runs from font2 to font1, and font
// keeps its value when neither is given.
void cResourceManager::getFontName(const cString& name, cString& font) const
{
    const sTextureInfo* info = findTextureInfo(name);
    if (!info)
        return;
    if (useHighResolution() && !info->font2.empty())
        font = info->font2;
    else if (!info->font1.empty())
        font = info->font1;
}

// An empty hook brings back the plain loop in reloadAll.
void cResourceManager::setReloadHook(ReloadHook hook)
{
    m_reloadHook = std::move(hook);
}

// Translates names into the files that would be loaded, without loading them. files is added to,
// not cleared, and being a set it holds one entry for two sub-textures of the same atlas.
void cResourceManager::collectTextureFiles(const NameSet& names, NameSet& files)
{
    for (const cString& name : names) {
        cString file;
        bool throughAtlas = false;
        if (!resolveTextureFile(name, file, throughAtlas))
            continue;
        // Tested on the resolved name, since the original may be an alias without an extension.
        if (getTypeByExtension(file) != iResource::RT_TEXTURE || isWebName(file)) {
            ENGINE_SOFT_ASSERT(false, "wrong texture");
            continue;
        }
        files.insert(file);
    }
}

} // namespace Engine
