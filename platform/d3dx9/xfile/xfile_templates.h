// Templates: the ones every loader knows (the documented DirectX set,
// including skinning, animation and effect data), lookups that prefer the
// file's own declarations, and the walk of a data object's values along
// its template's members, shared by the reader's checks and the writer.
#pragma once

#include <string>
#include <vector>

#include "d3dx9/xfile/xfile_tree.h"

namespace winlin::xfile {

// The documented templates, declared in .X text syntax.
const char* KnownTemplatesText();

class XTemplateSet {
 public:
  // Looks in `declared` (the file's own), then `registered` (given to the
  // reader beforehand), then, when `known`, the documented set.
  explicit XTemplateSet(const std::vector<std::unique_ptr<XTemplate>>* declared,
                        const std::vector<std::unique_ptr<XTemplate>>* registered = nullptr, bool known = true);
  const XTemplate* Find(const std::string& name) const;

 private:
  const std::vector<std::unique_ptr<XTemplate>>* declared_;
  const std::vector<std::unique_ptr<XTemplate>>* registered_;
  bool known_;
};

// Receives the walk of a data object's values.
class XMemberVisitor {
 public:
  virtual ~XMemberVisitor() = default;
  // The value at `index` is read as `primitive` for `member`. False stops
  // the walk with `*error` set.
  virtual bool Value(size_t index, XPrimitive primitive, const XMember& member, std::string* error) = 0;
  // The text encoding's separator at this point: ';' after each member,
  // ',' between array elements; `depth` 0 for the object's own members.
  virtual void Separator(char c, int depth) {}
};

// Walks `object`'s values along `type`. False with `error` (and the
// position of the value at fault in `*where`) when the values do not fit:
// too few or too many, an array size that is not a known integer, a
// string where a number is due or the other way round.
bool WalkValues(const XTemplateSet& templates, const XTemplate& type, const XDataObject& object,
                XMemberVisitor* visitor, std::string* error, uint32_t* where, bool* badArraySize);

}  // namespace winlin::xfile
