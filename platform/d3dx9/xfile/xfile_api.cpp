// The .X file API: ID3DXFile with its template registry, enumeration of
// a file's data objects (ID3DXFileEnumObject, ID3DXFileData), and saving
// new files (ID3DXFileSaveObject, ID3DXFileSaveData).
#include <d3dx9.h>
#include <d3dx9xof.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "d3dx9/xfile/xfile_api.h"
#include "d3dx9/xfile/xfile_layout.h"
#include "d3dx9/xfile/xfile_reader.h"
#include "d3dx9/xfile/xfile_templates.h"
#include "d3dx9/xfile/xfile_writer.h"
#include "win32/kernel/com.h"
#include "win32/kernel/files.h"

namespace winlin::xfile {

namespace {

// The message can carry names read from a file, so it goes through PrintableText before it reaches
// the debug output.
void Report(const std::string& message) { OutputDebugStringA(("D3DX: " + PrintableText(message) + "\n").c_str()); }

// Works one WCHAR at a time: values below 128 are kept and the rest become '?', so the result has
// as many characters as the input has units. A null pointer gives an empty string.
std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 128 ? static_cast<char>(*text) : '?';
  return out;
}

// Shared by the GetName methods of loaded and saved objects. Sizes count the terminator: for the
// name "Cube", a null `out` sets *size to 5, and a buffer of 4 is refused with nothing written to
// it or to *size. After a successful copy *size holds the bytes used, not the capacity passed in.
HRESULT CopyName(const std::string& name, LPSTR out, SIZE_T* size) {
  if (!size) return E_POINTER;
  const SIZE_T need = name.size() + 1;
  if (out) {
    if (*size < need) return D3DXFERR_BADVALUE;
    std::memcpy(out, name.c_str(), need);
  }
  *size = need;
  return S_OK;
}

// Owns the template registry that reading and saving share. Enumeration and save objects each hold
// a reference on their File, so the registry outlives them even when the caller releases the File
// first.
class File final : public RefCounted<ID3DXFile> {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return QueryThis(riid, IID_ID3DXFile, out); }
  STDMETHODIMP CreateEnumObject(LPCVOID source, D3DXF_FILELOADOPTIONS options, ID3DXFileEnumObject** out) override;
  STDMETHODIMP CreateSaveObject(LPCVOID data, D3DXF_FILESAVEOPTIONS flags, D3DXF_FILEFORMAT format,
                                ID3DXFileSaveObject** out) override;
  STDMETHODIMP RegisterTemplates(LPCVOID data, SIZE_T size) override;
  STDMETHODIMP RegisterEnumTemplates(ID3DXFileEnumObject* enumObject) override;

  // Adds copies of `templates`, replacing registered ones of the same name.
  void Register(const std::vector<std::unique_ptr<XTemplate>>& templates) {
    for (const auto& t : templates) {
      // A copy is needed because the source list belongs to an XDocument that may go away right
      // after the call, as the local one in RegisterTemplates does.
      auto copy = std::make_unique<XTemplate>(*t);
      bool replaced = false;
      // A replacement takes over the slot of the old template, so the registry keeps its order and
      // holds one entry per name. If `templates` itself repeats a name, the later entry wins.
      for (auto& existing : templates_)
        if (SameName(existing->name, t->name.c_str())) {
          existing = std::move(copy);
          replaced = true;
          break;
        }
      if (!replaced) templates_.push_back(std::move(copy));
    }
  }
  // Names are unique in the registry but ids are not enforced, so with two templates of the same
  // id the one in the earlier slot is found. The pointer stays owned by the registry.
  const XTemplate* FindById(const GUID& id) const {
    for (const auto& t : templates_)
      if (t->id == id) return t.get();
    return nullptr;
  }
  const std::vector<std::unique_ptr<XTemplate>>& templates() const { return templates_; }

 private:
  std::vector<std::unique_ptr<XTemplate>> templates_;
};

class EnumObject;

// A view of one object in the tree owned by an EnumObject. It holds a counted reference on that
// owner, which keeps `object_` valid for as long as the caller keeps this object. The owner keeps
// no pointer back, so there is no reference cycle.
class Data final : public RefCounted<ID3DXFileData> {
 public:
  Data(EnumObject* owner, const XDataObject* object, bool reference);
  ~Data() override;
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return QueryThis(riid, IID_ID3DXFileData, out); }
  STDMETHODIMP GetEnum(ID3DXFileEnumObject** out) override;
  STDMETHODIMP GetName(LPSTR name, SIZE_T* size) override { return CopyName(object_->name, name, size); }
  STDMETHODIMP GetId(LPGUID id) override {
    // An object without an id is not an error: the caller gets GUID{} and S_OK. GetType answers
    // the same way for an object with no template.
    if (!id) return E_POINTER;
    *id = object_->hasId ? object_->id : GUID{};
    return S_OK;
  }
  STDMETHODIMP Lock(SIZE_T* size, LPCVOID* data) override;
  // An Unlock without its Lock does nothing, as on the platform.
  STDMETHODIMP Unlock() override {
    if (locks_ > 0) --locks_;
    return S_OK;
  }
  STDMETHODIMP GetType(GUID* type) override {
    if (!type) return E_POINTER;
    *type = object_->type ? object_->type->id : GUID{};
    return S_OK;
  }
  STDMETHODIMP_(BOOL) IsReference() override { return reference_; }
  STDMETHODIMP GetChildren(SIZE_T* count) override {
    if (!count) return E_POINTER;
    *count = object_->children.size();
    return S_OK;
  }
  STDMETHODIMP GetChild(SIZE_T index, ID3DXFileData** out) override;

  const XDataObject* object() const { return object_; }
  EnumObject* owner() const { return owner_; }

 private:
  // Counted: the constructor adds the reference and the destructor releases it.
  EnumObject* owner_;
  const XDataObject* object_;
  // Set when this object was reached through a reference in its parent; `object_` is then the
  // referenced object itself, so name, id and data are those of the target.
  bool reference_;
  bool laidOut_ = false;
  // The packed bytes handed out by Lock. They are built on the first successful Lock and kept
  // until this object is destroyed.
  std::vector<uint8_t> layout_;
  // Only a count of open locks. Reaching zero frees nothing, and a later Lock returns the same
  // buffer.
  int locks_ = 0;
};

// Owns the parsed document and hands out Data views into it. Each view adds a reference here, and
// this object holds one on its File, so tree and registry live until the last view is released.
class EnumObject final : public RefCounted<ID3DXFileEnumObject> {
 public:
  EnumObject(File* file, XDocument document) : file_(file), document_(std::move(document)) { file_->AddRef(); }
  ~EnumObject() override { file_->Release(); }
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return QueryThis(riid, IID_ID3DXFileEnumObject, out); }
  STDMETHODIMP GetFile(ID3DXFile** out) override {
    if (!out) return E_POINTER;
    file_->AddRef();
    *out = file_;
    return S_OK;
  }
  STDMETHODIMP GetChildren(SIZE_T* count) override {
    if (!count) return E_POINTER;
    *count = document_.objects.size();
    return S_OK;
  }
  STDMETHODIMP GetChild(SIZE_T index, ID3DXFileData** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Indexes run from 0 to the count less one. With 3 top-level objects, index 3 gives
    // D3DXFERR_NOMOREOBJECTS, so a caller can loop until that code without asking for the count.
    if (index >= document_.objects.size()) return D3DXFERR_NOMOREOBJECTS;
    return Wrap(document_.objects[index].get(), false, out);
  }
  STDMETHODIMP GetDataObjectById(REFGUID id, ID3DXFileData** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const XDataObject* found = document_.FindById(id);
    return found ? Wrap(found, false, out) : D3DXFERR_NOTFOUND;
  }
  STDMETHODIMP GetDataObjectByName(LPCSTR name, ID3DXFileData** out) override {
    if (!out || !name) return E_POINTER;
    *out = nullptr;
    const XDataObject* found = document_.FindByName(name);
    return found ? Wrap(found, false, out) : D3DXFERR_NOTFOUND;
  }

  // Every Data object is made here, for top-level objects, lookups and children alike. `object`
  // must belong to this document, since the reference the new Data takes on this EnumObject is
  // what keeps it alive.
  HRESULT Wrap(const XDataObject* object, bool reference, ID3DXFileData** out) {
    Data* data = new (std::nothrow) Data(this, object, reference);
    if (!data) return E_OUTOFMEMORY;
    *out = data;
    return S_OK;
  }
  const XDocument& document() const { return document_; }
  // Combines the templates declared in the file with those registered on the File. It is built
  // anew for each call, so templates registered after the file was read are taken into account
  // too.
  XTemplateSet Templates() const { return XTemplateSet(&document_.templates, &file_->templates(), false); }

 private:
  File* file_;
  XDocument document_;
};

// Defined here rather than in the class because the body needs the complete EnumObject.
Data::Data(EnumObject* owner, const XDataObject* object, bool reference)
    : owner_(owner), object_(object), reference_(reference) {
  owner_->AddRef();
}

Data::~Data() { owner_->Release(); }

STDMETHODIMP Data::GetEnum(ID3DXFileEnumObject** out) {
  if (!out) return E_POINTER;
  owner_->AddRef();
  *out = owner_;
  return S_OK;
}

STDMETHODIMP Data::Lock(SIZE_T* size, LPCVOID* data) {
  if (!size || !data) return E_POINTER;
  // The layout is built once, on demand, so objects that are only walked for names and children
  // cost no conversion. After a failure `laidOut_` stays false and the next Lock tries again.
  if (!laidOut_) {
    std::string error;
    // The type is tested first because LayoutValues takes it by dereference. With no type the call
    // is skipped, so `error` is empty and the report ends after the colon.
    if (!object_->type || !LayoutValues(owner_->Templates(), *object_->type, *object_, &layout_, &error)) {
      Report("cannot lay out '" + object_->templateName + "': " + error);
      return D3DXFERR_BADOBJECT;
    }
    laidOut_ = true;
  }
  ++locks_;
  *size = layout_.size();
  *data = layout_.data();
  return S_OK;
}

STDMETHODIMP Data::GetChild(SIZE_T index, ID3DXFileData** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (index >= object_->children.size()) return D3DXFERR_NOMOREOBJECTS;
  const XChild& child = object_->children[index];
  // A child is either an object nested in this one or a reference by name or id to an object
  // elsewhere in the document. ResolveChild gives the target in both cases, or null when nothing
  // matches the reference.
  const XDataObject* target = ResolveChild(owner_->document(), child);
  if (!target) {
    Report("reference to an unknown object '" + child.referenceName + "'");
    return D3DXFERR_BADDATAREFERENCE;
  }
  // A child with no object of its own is a reference, and that is what IsReference later reports.
  return owner_->Wrap(target, !child.object, out);
}

class SaveObject;

// A handle on one object of the tree being saved, through which children and references are added
// below it. It keeps the SaveObject, and with it the tree, alive. `object_` stays valid while
// siblings are added because the parent's list moves only the owning pointers, not the objects.
class SaveData final : public RefCounted<ID3DXFileSaveData> {
 public:
  SaveData(SaveObject* save, XDataObject* object);
  ~SaveData() override;
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return QueryThis(riid, IID_ID3DXFileSaveData, out); }
  STDMETHODIMP GetSave(ID3DXFileSaveObject** out) override;
  STDMETHODIMP GetName(LPSTR name, SIZE_T* size) override { return CopyName(object_->name, name, size); }
  STDMETHODIMP GetId(LPGUID id) override {
    if (!id) return E_POINTER;
    *id = object_->hasId ? object_->id : GUID{};
    return S_OK;
  }
  STDMETHODIMP GetType(GUID* type) override {
    if (!type) return E_POINTER;
    *type = object_->type->id;
    return S_OK;
  }
  STDMETHODIMP AddDataObject(REFGUID type, LPCSTR name, const GUID* id, SIZE_T size, LPCVOID data,
                             ID3DXFileSaveData** out) override;
  STDMETHODIMP AddDataReference(LPCSTR name, const GUID* id) override {
    // A reference needs a name that is not empty, or an id; both may be given and both are then
    // stored. Whether the target exists is not checked at this point.
    if ((!name || !*name) && !id) return D3DXFERR_BADVALUE;
    XChild child;
    if (name) child.referenceName = name;
    if (id) {
      child.referenceId = *id;
      child.hasReferenceId = true;
    }
    object_->children.push_back(std::move(child));
    return S_OK;
  }

 private:
  SaveObject* save_;
  XDataObject* object_;
};

// Collects data objects in memory and writes them to `path_` only when Save is called. It holds a
// reference on the File, whose registry is used both to convert the caller's data and to declare
// templates in the output.
class SaveObject final : public RefCounted<ID3DXFileSaveObject> {
 public:
  SaveObject(File* file, std::string path, D3DXF_FILEFORMAT format) : file_(file), path_(std::move(path)), format_(format) {
    file_->AddRef();
  }
  ~SaveObject() override { file_->Release(); }
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return QueryThis(riid, IID_ID3DXFileSaveObject, out); }
  STDMETHODIMP GetFile(ID3DXFile** out) override {
    if (!out) return E_POINTER;
    file_->AddRef();
    *out = file_;
    return S_OK;
  }
  STDMETHODIMP AddDataObject(REFGUID type, LPCSTR name, const GUID* id, SIZE_T size, LPCVOID data,
                             ID3DXFileSaveData** out) override {
    return Add(&document_.objects, nullptr, type, name, id, size, data, out);
  }
  STDMETHODIMP Save() override {
    // The registered templates go with the file; the writer declares
    // those the data uses.
    document_.templates.clear();
    // The list is cleared first and filled with copies of the current registry, so a second Save
    // does not declare templates twice and picks up those registered since the first.
    for (const auto& t : file_->templates()) document_.templates.push_back(std::make_unique<XTemplate>(*t));
    // Until now the objects point at templates in the File's registry. Those pointers are dropped
    // so that the objects get matched with the copies this document owns.
    for (auto& object : document_.objects) ClearTypes(object.get());
    std::string error;
    if (!SaveXFile(document_, format_, path_, &error)) {
      Report(path_ + ": " + error);
      return E_FAIL;
    }
    return S_OK;
  }

  // A new data object from the caller's packed data, added to `parent`'s
  // children or to the file's top level.
  HRESULT Add(std::vector<std::unique_ptr<XDataObject>>* topLevel, XDataObject* parent, REFGUID type, LPCSTR name,
              const GUID* id, SIZE_T size, LPCVOID data, ID3DXFileSaveData** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The type must be registered on the File before data of that type can be added; an unknown id
    // gives D3DXFERR_BADOBJECT.
    const XTemplate* t = file_->FindById(type);
    if (!t) return D3DXFERR_BADOBJECT;
    auto object = std::make_unique<XDataObject>();
    object->templateName = t->name;
    if (name) object->name = name;
    if (id) {
      object->id = *id;
      object->hasId = true;
    }
    std::string error;
    // The packed bytes are turned into values before the object joins the tree, so data that does
    // not fit the template leaves the tree unchanged. Null `data` counts as zero bytes whatever
    // `size` says.
    if (!ValuesFromLayout(XTemplateSet(nullptr, &file_->templates(), false), *t, static_cast<const uint8_t*>(data),
                          data ? size : 0, object.get(), &error)) {
      Report("cannot add '" + t->name + "': " + error);
      return D3DXFERR_BADVALUE;
    }
    object->type = t;
    XDataObject* raw = object.get();
    // The handle is allocated while `object` still owns the new node. If that fails, the node is
    // freed on return and the tree has gained no entry without a handle.
    SaveData* saveData = new (std::nothrow) SaveData(this, raw);
    if (!saveData) return E_OUTOFMEMORY;
    // Exactly one destination is used: SaveData passes itself as `parent` with a null `topLevel`,
    // and SaveObject does the reverse.
    if (parent) {
      XChild child;
      child.object = std::move(object);
      parent->children.push_back(std::move(child));
    } else {
      topLevel->push_back(std::move(object));
    }
    *out = saveData;
    return S_OK;
  }

 private:
  static void ClearTypes(XDataObject* object) {
    object->type = nullptr;  // found again by name among the copies
    // Goes down the nested objects. Children that are references own no object and are skipped; a
    // referenced object is cleared where it is nested or listed.
    for (XChild& child : object->children)
      if (child.object) ClearTypes(child.object.get());
  }

  File* file_;
  std::string path_;
  D3DXF_FILEFORMAT format_;
  XDocument document_;
};

SaveData::SaveData(SaveObject* save, XDataObject* object) : save_(save), object_(object) { save_->AddRef(); }
SaveData::~SaveData() { save_->Release(); }

STDMETHODIMP SaveData::GetSave(ID3DXFileSaveObject** out) {
  if (!out) return E_POINTER;
  save_->AddRef();
  *out = save_;
  return S_OK;
}

STDMETHODIMP SaveData::AddDataObject(REFGUID type, LPCSTR name, const GUID* id, SIZE_T size, LPCVOID data,
                                     ID3DXFileSaveData** out) {
  return save_->Add(nullptr, object_, type, name, id, size, data, out);
}

STDMETHODIMP File::CreateEnumObject(LPCVOID source, D3DXF_FILELOADOPTIONS options, ID3DXFileEnumObject** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!source) return E_POINTER;
  // Holds the file's contents during parsing only. For a memory source it stays empty and `data`
  // points straight at the caller's buffer.
  std::vector<uint8_t> bytes;
  const uint8_t* data = nullptr;
  size_t size = 0;
  std::string name;
  switch (options) {
    case D3DXF_FILELOAD_FROMFILE:
    case D3DXF_FILELOAD_FROMWFILE:
      name = options == D3DXF_FILELOAD_FROMFILE ? std::string(static_cast<const char*>(source))
                                                : Narrow(static_cast<const WCHAR*>(source));
      if (!ReadWholeFile(name.c_str(), &bytes)) {
        Report(name + ": cannot open the file");
        return D3DXFERR_FILENOTFOUND;
      }
      data = bytes.data();
      size = bytes.size();
      break;
    case D3DXF_FILELOAD_FROMMEMORY: {
      const D3DXF_FILELOADMEMORY* memory = static_cast<const D3DXF_FILELOADMEMORY*>(source);
      if (!memory->lpMemory) return E_POINTER;
      data = static_cast<const uint8_t*>(memory->lpMemory);
      size = memory->dSize;
      name = "<memory>";
      break;
    }
    case D3DXF_FILELOAD_FROMRESOURCE:
      Report("loading .X data from module resources is not supported");
      return D3DXFERR_RESOURCENOTFOUND;
    default:
      return D3DXFERR_BADVALUE;
  }
  XDocument document;
  std::string message;
  XReadOptions read;
  // Templates registered on this File are offered to the reader, so a file may use them without
  // declaring them itself.
  read.registered = &templates_;
  read.knownTemplates = false;
  HRESULT hr = ReadXFile(data, size, name, &document, &message, read);
  if (!message.empty()) Report(message);  // the failure, or a warning
  if (FAILED(hr)) return hr;
  // Moving the document passes on the owning pointers, so the objects stay at the same addresses
  // in their new home.
  EnumObject* e = new (std::nothrow) EnumObject(this, std::move(document));
  if (!e) return E_OUTOFMEMORY;
  *out = e;
  return S_OK;
}

STDMETHODIMP File::CreateSaveObject(LPCVOID data, D3DXF_FILESAVEOPTIONS flags, D3DXF_FILEFORMAT format,
                                    ID3DXFileSaveObject** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!data) return E_POINTER;
  // Only file targets are accepted. The text and compressed flags may be combined in any way, with
  // neither meaning plain binary; any other bit is refused.
  if ((flags != D3DXF_FILESAVE_TOFILE && flags != D3DXF_FILESAVE_TOWFILE) ||
      (format & ~DWORD{D3DXF_FILEFORMAT_TEXT | D3DXF_FILEFORMAT_COMPRESSED}))
    return D3DXFERR_BADVALUE;
  std::string path = flags == D3DXF_FILESAVE_TOFILE ? std::string(static_cast<const char*>(data))
                                                    : Narrow(static_cast<const WCHAR*>(data));
  SaveObject* save = new (std::nothrow) SaveObject(this, std::move(path), format);
  if (!save) return E_OUTOFMEMORY;
  *out = save;
  return S_OK;
}

STDMETHODIMP File::RegisterTemplates(LPCVOID data, SIZE_T size) {
  if (!data) return E_POINTER;
  if (size == 0) return D3DXFERR_BADVALUE;
  XDocument document;
  std::string message;
  XReadOptions read;
  read.registered = &templates_;
  read.knownTemplates = false;
  // The buffer is parsed as a .X file of its own, and only its templates are used. Parsing goes
  // into a local document, so a failure leaves the registry as it was.
  HRESULT hr = ReadXFile(static_cast<const uint8_t*>(data), size, "<templates>", &document, &message, read);
  if (FAILED(hr)) {
    Report(message);
    return hr;
  }
  Register(document.templates);
  return S_OK;
}

STDMETHODIMP File::RegisterEnumTemplates(ID3DXFileEnumObject* enumObject) {
  if (!enumObject) return E_POINTER;
  // Takes only the templates the enumerated file declared itself. Register copies them, so they
  // remain after the enumeration object is gone.
  Register(static_cast<EnumObject*>(enumObject)->document().templates);
  return S_OK;
}

}  // namespace

bool InspectFileData(ID3DXFileData* data, const XDocument** document, const XDataObject** object) {
  // The cast also gives null for a null `data`, which then returns false with the outputs
  // untouched. The pointers returned on success are borrowed and hold only while the caller keeps
  // `data` alive.
  Data* ours = dynamic_cast<Data*>(data);
  if (!ours) return false;
  *document = &ours->owner()->document();
  *object = ours->object();
  return true;
}

}  // namespace winlin::xfile

// A new File has an empty registry, so AddDataObject on its save objects finds no type until
// templates are registered, for instance the text from D3DXStandardTemplates.
extern "C" HRESULT WINAPI D3DXFileCreate(ID3DXFile** file) {
  if (!file) return E_POINTER;
  *file = new (std::nothrow) winlin::xfile::File();
  return *file ? S_OK : E_OUTOFMEMORY;
}

extern "C" const unsigned char* WINAPI D3DXStandardTemplates(SIZE_T* size) {
  // Built on the first call and kept for the life of the process, so the caller must not free the
  // result. The 16-character header in front makes the text a complete .X file that
  // RegisterTemplates can parse.
  static const std::string text = std::string("xof 0303txt 0032\n") + winlin::xfile::KnownTemplatesText();
  // The size leaves out the terminating null, and a caller that does not need it may pass null.
  if (size) *size = text.size();
  return reinterpret_cast<const unsigned char*>(text.data());
}
