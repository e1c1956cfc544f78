#pragma once
// A compact text form of a node tree for assertions:
// tag{name=value,...}(child child ...); texts are left out.

#include "iXML.h"

#include <string>

inline std::string xmlShape(const Engine::iXML& node, const std::string& tag)
{
    std::string out = tag;
    if (node.getAttributeCount() > 0) {
        out += '{';
        for (auto it = node.attributesBegin(); it != node.attributesEnd(); ++it) {
            if (it != node.attributesBegin())
                out += ',';
            out += it->first + "=" + Engine::cString(it->second);
        }
        out += '}';
    }
    if (node.getChildCount() > 0) {
        out += '(';
        for (auto it = node.childrenBegin(); it != node.childrenEnd(); ++it) {
            if (it != node.childrenBegin())
                out += ' ';
            out += xmlShape(*it->second, it->first);
        }
        out += ')';
    }
    return out;
}

inline std::string xmlShape(const Engine::iXML& node)
{
    return xmlShape(node, node.getTag());
}

// Nodes in the tree, the node itself included.
inline size_t xmlNodeCount(const Engine::iXML& node)
{
    size_t count = 1;
    for (auto it = node.childrenBegin(); it != node.childrenEnd(); ++it)
        count += xmlNodeCount(*it->second);
    return count;
}
