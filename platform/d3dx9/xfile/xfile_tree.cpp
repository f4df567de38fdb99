// Lookups in the .X tree.
#include "d3dx9/xfile/xfile_tree.h"

#include <strings.h>

namespace winlin::xfile {

namespace {

// Tries the trees in list order and stops at the first match, so among equal candidates the
// earliest in the file wins.
template <typename Match>
const XDataObject* Search(const std::vector<std::unique_ptr<XDataObject>>& objects, const Match& match);

// Depth-first: an object is tested before its children. References are not followed, so only
// ownership links are walked.
template <typename Match>
const XDataObject* SearchObject(const XDataObject& object, const Match& match) {
  if (match(object)) return &object;
  for (const XChild& child : object.children)
    if (child.object)
      if (const XDataObject* found = SearchObject(*child.object, match)) return found;
  return nullptr;
}

template <typename Match>
const XDataObject* Search(const std::vector<std::unique_ptr<XDataObject>>& objects, const Match& match) {
  for (const auto& object : objects)
    if (const XDataObject* found = SearchObject(*object, match)) return found;
  return nullptr;
}

}  // namespace

std::string PrintableText(const std::string& text) {
  std::string out = text;
  // The unsigned cast keeps bytes from 128 up; as a signed char they would be negative and turn
  // into '?'.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return out;
}

bool SameName(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

const XDataObject* XDocument::FindByName(const std::string& name) const {
  // Unnamed objects hold an empty name, so an empty search would otherwise match the first of
  // them.
  if (name.empty()) return nullptr;
  if (const XDataObject* exact = Search(objects, [&](const XDataObject& o) { return o.name == name; })) return exact;
  return Search(objects, [&](const XDataObject& o) { return SameName(o.name, name.c_str()); });
}

// Tests hasId first, because an object without an id still holds a zeroed GUID.
const XDataObject* XDocument::FindById(const GUID& id) const {
  return Search(objects, [&](const XDataObject& o) { return o.hasId && o.id == id; });
}

const XDataObject* ResolveChild(const XDocument& document, const XChild& child) {
  if (child.object) return child.object.get();
  // A name that finds nothing falls through to the id; null means neither resolved.
  if (!child.referenceName.empty())
    if (const XDataObject* found = document.FindByName(child.referenceName)) return found;
  if (child.hasReferenceId) return document.FindById(child.referenceId);
  return nullptr;
}

}  // namespace winlin::xfile
