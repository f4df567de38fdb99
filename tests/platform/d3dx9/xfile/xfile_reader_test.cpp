/*
 * Checks that text, binary and compressed X files read into the same object tree, and that damaged
 * input gives the expected error code and message. Bytes come from a fixture file, an inline
 * string or the writer, pass through Read into an XDocument, and are mostly judged by flattening
 * that document with Describe and comparing the strings. The scene fixture is the common
 * reference: its text form supplies the expected description for its other encodings and for the
 * writer's round trips. The failure tests instead patch or cut bytes and look for fragments of the
 * message.
 */
#include <d3dx9xof.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "d3dx9/xfile/xfile_reader.h"
#include "d3dx9/xfile/xfile_writer.h"
#include "win32/kernel/files.h"

using namespace winlin::xfile;

namespace {

// Uses EXPECT because gtest's ASSERT macros return without a value and so can't stand in a
// function that returns one. A failed read is recorded, and the caller goes on with whatever bytes
// hold.
std::vector<uint8_t> Fixture(const char* name) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(winlin::ReadWholeFile((std::string(FIXTURES_DIR) + "/xfile/" + name).c_str(), &bytes)) << name;
  return bytes;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Fixes the file name at "test.x", which is why the expected messages below start with it
// whichever fixture or string was read.
HRESULT Read(const std::vector<uint8_t>& bytes, XDocument* doc, std::string* message) {
  return ReadXFile(bytes.data(), bytes.size(), "test.x", doc, message);
}

// A one-line description of a tree, values included, to compare variants.
void Describe(const XDataObject& o, std::string* out) {
  *out += o.templateName + "/" + o.name + "{";
  // The values are one flat list in file order. A string value holds only an index into the
  // object's strings, so the text is looked up there.
  for (const XValue& v : o.values) {
    if (v.kind == XValueKind::String) {
      *out += "\"" + o.strings[v.text] + "\"";
    } else {
      // Compare as 32-bit floats: every variant stores at least that.
      *out += (v.kind == XValueKind::Real ? "r" : "i") + std::to_string(static_cast<float>(v.number));
    }
    *out += " ";
  }
  // A reference is written by name and not followed, so the recursion goes down owned children
  // only. Object and reference GUIDs leave no trace in the description.
  for (const XChild& c : o.children) {
    if (c.object) {
      Describe(*c.object, out);
    } else {
      *out += "ref:" + c.referenceName + " ";
    }
  }
  *out += "}";
}

// Walks the top-level objects only. Templates are left out, so two files that differ just in the
// templates they declare can still compare equal.
std::string Describe(const XDocument& doc) {
  std::string out;
  for (const auto& o : doc.objects) Describe(*o, &out);
  return out;
}

// Returns the first owned child of that template, or null when there is none. References are
// skipped, even if their target would match. The pointer is borrowed from the document, which must
// outlive it.
const XDataObject* Child(const XDataObject& o, const char* templateName) {
  for (const XChild& c : o.children)
    if (c.object && SameName(c.object->templateName, templateName)) return c.object.get();
  return nullptr;
}

}  // namespace

TEST(XFileReader, ReadsTheTextSceneWithTemplatesReferencesAndNesting) {
  XDocument doc;
  std::string message;
  ASSERT_EQ(Read(Fixture("scene.x"), &doc, &message), S_OK) << message;
  EXPECT_EQ(doc.format, XFormat::Text);
  EXPECT_EQ(doc.floatBits, 32u);
  // Just the template declared in the file is listed, although the scene also uses others such as
  // Mesh.
  ASSERT_EQ(doc.templates.size(), 1u);
  EXPECT_EQ(doc.templates[0]->name, "MyExtra");
  ASSERT_EQ(doc.objects.size(), 6u);  // Header, Red, Root, Loose, ticks, Walk
  const XDataObject* quad = doc.FindByName("Quad");
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->templateName, "Mesh");
  // 26 values: the vertex count, 5 vertices of 3 coordinates, the face count, then a quad and a
  // triangle, each led by its own index count.
  ASSERT_EQ(quad->values.size(), 1u + 15 + 1 + (1 + 4) + (1 + 3));
  EXPECT_EQ(quad->values[0].number, 5);
  // Index 0 is the vertex count and vertex i starts at 1 + 3 * i, so index 14 = 1 + 3 * 4 + 1 is
  // the y of the fifth vertex.
  EXPECT_EQ(quad->values[14].number, 0.5);
  EXPECT_EQ(quad->values[14].kind, XValueKind::Real);
  EXPECT_EQ(quad->values[14].where, 51u);  // the line of "2.0;0.5;0.0;;"
  const XDataObject* list = Child(*quad, "MeshMaterialList");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->children.size(), 2u);
  EXPECT_EQ(list->children[0].referenceName, "Red");
  // The list stores only the name "Red" in this child. ResolveChild searches the document for the
  // object that the name stands for.
  const XDataObject* red = ResolveChild(doc, list->children[0]);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->name, "Red");
  // Strings belong to the object that directly holds them: the material has none, and the file
  // name sits in its TextureFilename child.
  EXPECT_EQ(red->strings.size(), 0u);
  EXPECT_EQ(Child(*red, "TextureFilename")->strings[0], "Tex\\red.bmp");
  // Either spelling of the texture template's name is the same template.
  const XDataObject* green = doc.FindByName("Green");
  ASSERT_NE(green, nullptr);
  EXPECT_NE(Child(*green, "TextureFilename"), nullptr);
  const XDataObject* extra = Child(*doc.FindByName("Loose"), "MyExtra");
  ASSERT_NE(extra, nullptr);
  // Compares addresses, not names: the object must point at the very template that the document
  // owns.
  EXPECT_EQ(extra->type, doc.templates[0].get());
  EXPECT_EQ(extra->values[1].number, 0.25);
}

TEST(XFileReader, EveryVariantOfTheSceneReadsAsTheSameTree) {
  XDocument text;
  std::string message;
  ASSERT_EQ(Read(Fixture("scene.x"), &text, &message), S_OK) << message;
  const std::string expected = Describe(text);
  struct Variant {
    const char* file;
    XFormat format;
    uint32_t floatBits;
  };
  // Each row pairs a fixture with the format and float size its header must report. These are
  // checked apart from the tree, since Describe shows neither.
  const Variant variants[] = {
      {"scene_bin.x", XFormat::Binary, 32},          {"scene_tzip.x", XFormat::TextCompressed, 32},
      {"scene_bzip.x", XFormat::BinaryCompressed, 32}, {"scene_bin64.x", XFormat::Binary, 64},
      {"scene_txt64.x", XFormat::Text, 64},
  };
  for (const Variant& v : variants) {
    XDocument doc;
    ASSERT_EQ(Read(Fixture(v.file), &doc, &message), S_OK) << v.file << ": " << message;
    EXPECT_EQ(doc.format, v.format) << v.file;
    EXPECT_EQ(doc.floatBits, v.floatBits) << v.file;
    EXPECT_EQ(Describe(doc), expected) << v.file;
  }
}

TEST(XFileReader, WriterRoundTripsEveryVariantInMemory) {
  XDocument text;
  std::string message;
  ASSERT_EQ(Read(Fixture("scene.x"), &text, &message), S_OK) << message;
  const std::string expected = Describe(text);
  // Four formats, two float sizes and templates declared or not make 16 round trips, all held to
  // the one description of the text scene.
  for (XFormat format : {XFormat::Text, XFormat::Binary, XFormat::TextCompressed, XFormat::BinaryCompressed}) {
    for (uint32_t bits : {32u, 64u}) {
      for (bool declare : {true, false}) {
        XWriteOptions options;
        options.format = format;
        options.floatBits = bits;
        options.declareTemplates = declare;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteXFile(text, options, &bytes, &message)) << message;
        XDocument again;
        ASSERT_EQ(Read(bytes, &again, &message), S_OK) << message;
        EXPECT_EQ(Describe(again), expected) << static_cast<int>(format) << " " << bits << " " << declare;
      }
    }
  }
}

TEST(XFileReader, CompressedBlocksChainTheirDictionaries) {
  // A body well over one 32 KiB block, with repeats across block borders.
  std::string body = "xof 0303txt 0032\nMesh Big {\n 20000;\n";
  // Each line takes 15 characters plus the digits of i, 388,890 bytes in all, or nearly twelve
  // blocks of 32,768. Every vertex but the last ends in ";,", and the last in ";;" to close the
  // array.
  for (int i = 0; i < 20000; ++i) body += " " + std::to_string(i % 7) + ".5;0.25;" + std::to_string(i) + ".0;" + (i + 1 < 20000 ? ",\n" : ";\n");
  body += " 1;\n 3;0,1,2;;\n}\n";
  XDocument doc;
  std::string message;
  ASSERT_EQ(Read(Bytes(body), &doc, &message), S_OK) << message;
  XWriteOptions options;
  options.format = XFormat::TextCompressed;
  std::vector<uint8_t> packed;
  ASSERT_TRUE(WriteXFile(doc, options, &packed, &message));
  // The repeated text must shrink to under a third, so a writer that merely stored its blocks
  // would fail here.
  EXPECT_LT(packed.size(), body.size() / 3);
  XDocument again;
  ASSERT_EQ(Read(packed, &again, &message), S_OK) << message;
  EXPECT_EQ(Describe(again), Describe(doc));
  // The z of vertex i is at 3 * i + 3, so this is index 60000, the last vertex. A value this far
  // in is right only if the later blocks unpack correctly too.
  EXPECT_EQ(again.objects[0]->values[3 * 19999 + 3].number, 19999.0);
}

TEST(XFileReader, AcceptsTheQuirksOfExportedFiles) {
  const char* cases[] = {
      // a missing ';' before '}' and extra separators
      "xof 0303txt 0032\nMesh {3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;;}\nMaterial M {1;1;1;1;;0;0;0;0;;0;0;0;; TextureFileName {\"a.bmp\"}}",
      // names in odd case, CRLF line ends, both comment styles
      "xof 0303txt 0032\r\n# comment\r\nmesh m1 {\r\n 3;\r\n 0.0;0.0;0.0;, // c\r\n 1.0;0.0;0.0;,\r\n 0.0;1.0;0.0;;\r\n 1;\r\n 3;0,1,2;;\r\n}\r\n",
      // ',' where ';' is documented, numbers with exponents, a template declared
      // with keywords in lower case
      "xof 0303txt 0032 template Pair { <11111111-2222-3333-4444-555555555555> dword a; float b; }\n"
      "Pair { 1, 2.5e-1, }\n",
      // a data object with its own GUID and a reference by GUID
      "xof 0303txt 0032 Material Mat { <11111111-2222-3333-4444-555555555555> 1;1;1;1;;0;0;0;0;;0;0;0;; }\n"
      "Frame { { <11111111-2222-3333-4444-555555555555> } }\n",
  };
  for (const char* text : cases) {
    XDocument doc;
    std::string message;
    EXPECT_EQ(Read(Bytes(text), &doc, &message), S_OK) << text << "\n" << message;
  }
  XDocument doc;
  std::string message;
  // Reads the last case again because the loop checks only the result code. Here the GUID inside
  // Frame must lead to the Mat object itself, not to a copy.
  ASSERT_EQ(Read(Bytes(cases[3]), &doc, &message), S_OK);
  EXPECT_EQ(ResolveChild(doc, doc.objects[1]->children[0]), doc.objects[0].get());
}

TEST(XFileReader, RejectsBrokenTextWithLineAndReason) {
  struct Case {
    const char* text;
    HRESULT code;
    const char* message;
  };
  const Case cases[] = {
      {"xof 0303txt 00", D3DXFERR_BADFILE, "test.x (byte 0): the file is shorter"},
      {"xif 0303txt 0032 Mesh {}", D3DXFERR_BADFILETYPE, "\"xof \""},
      {"xof 0403txt 0032", D3DXFERR_BADFILEVERSION, "version"},
      {"xof 0303zip 0032", D3DXFERR_BADFILETYPE, "format"},
      {"xof 0303txt 0016", D3DXFERR_BADFILEFLOATSIZE, "float size"},
      {"xof 0303txt 0032\nMesh {\n 3;\n 0.0 0.0;0.0;,", D3DXFERR_PARSEERROR, "test.x(4): expected ';' or ','"},
      {"xof 0303txt 0032\nMesh {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n 1;\n 3;0,1,2;;\n", D3DXFERR_PARSEERROR,
       "test.x(2): file ends inside 'Mesh'"},
      {"xof 0303txt 0032\nMesh {\n 4;\n 0;0;0;,\n 1;0;0;;\n 1;\n 3;0,1,2;;\n}\n", D3DXFERR_PARSEERROR,
       "test.x(7): in 'Mesh': 'Mesh' ends before its member 'z'"},
      {"xof 0303txt 0032\nMesh {\n 1000;\n 0;0;0;;\n}\n", D3DXFERR_BADARRAYSIZE, "test.x(4): in 'Mesh': array 'vertices' of 'Mesh' claims 1000"},
      {"xof 0303txt 0032\nMesh {\n 1;\n 0;0;0;;\n 1;\n 3;0,1,2;;\n 7;\n}\n", D3DXFERR_PARSEERROR,
       "test.x(7): in 'Mesh': 'Mesh' has 1 more values"},
      {"xof 0303txt 0032\nMesh {\n 1.5;\n}\n", D3DXFERR_PARSEERROR, "test.x(3): in 'Mesh': expected an integer for 'nVertices'"},
      {"xof 0303txt 0032\nMesh {\n -1;\n}\n", D3DXFERR_PARSEERROR, "non-negative"},
      {"xof 0303txt 0032\nTextureFilename {\n 12;\n}\n", D3DXFERR_PARSEERROR, "expected a string for 'filename'"},
      {"xof 0303txt 0032\nTextureFilename {\n \"abc;\n}\n", D3DXFERR_PARSEERROR, "unterminated string"},
      {"xof 0303txt 0032\n\nWidget {\n 1;\n}\n", D3DXFERR_BADOBJECT, "test.x(3): unknown template 'Widget'"},
      {"xof 0303txt 0032\nMesh { 1; 0;0;0;; 1; 3;0,1,2;; @ }", D3DXFERR_PARSEERROR, "unexpected character '@'"},
      {"xof 0303txt 0032\nMesh { 1; 0;0;0;; 1; 3;0,1,2;; { } }", D3DXFERR_PARSEERROR, "name or GUID of a referenced"},
      {"xof 0303txt 0032\ntemplate T { <1-2> DWORD a; }", D3DXFERR_PARSEERROR, "expected a GUID"},
      {"xof 0303txt 0032\ntemplate T { <11111111-2222-3333-4444-555555555555> array DWORD a; }", D3DXFERR_PARSEERROR,
       "array without a size"},
      {"xof 0303txt 0032\ntemplate T { <11111111-2222-3333-4444-555555555555> DWORD n; array DWORD a[m]; }\nT {1;2;}",
       D3DXFERR_PARSEERROR, "sized by 'm'"},
      {"xof 0303txt 0032\ntemplate T { <11111111-2222-3333-4444-555555555555> T self; }\nT {1;}", D3DXFERR_PARSEERROR,
       "nest too deeply"},
      {"xof 0303txt 0032\nMesh { 99999999999; }", D3DXFERR_PARSEERROR, "out of range"},
      {"xof 0303txt 0032\n}", D3DXFERR_PARSEERROR, "expected a template or a data object"},
  };
  for (const Case& c : cases) {
    XDocument doc;
    std::string message;
    EXPECT_EQ(Read(Bytes(c.text), &doc, &message), c.code) << c.text;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.text << "\ngot: " << message;
    // The message must stay on one line, even when the text it complains about spans several.
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    // A failed read leaves the document empty, so callers never meet a half-read tree.
    EXPECT_TRUE(doc.objects.empty() && doc.templates.empty());
  }
}

TEST(XFileReader, DeeplyNestedObjectsFailInsteadOfOverflowing) {
  std::string text = "xof 0303txt 0032\n";
  for (int i = 0; i < 5000; ++i) text += "Frame {";
  XDocument doc;
  std::string message;
  EXPECT_EQ(Read(Bytes(text), &doc, &message), D3DXFERR_PARSEERROR);
  // The frames are never closed, so running out of text would give the same code. Only the message
  // shows that the depth limit stopped the reader first.
  EXPECT_NE(message.find("nest too deeply"), std::string::npos) << message;
}

TEST(XFileReader, EveryTruncationOfEveryVariantFailsCleanly) {
  for (const char* file : {"scene.x", "scene_bin.x", "scene_tzip.x", "scene_bzip.x", "scene_bin64.x"}) {
    const std::vector<uint8_t> whole = Fixture(file);
    // Every cut would make this quadratic; a spread of cuts hits every
    // kind of token and block boundary of these small files.
    for (size_t cut = 0; cut < whole.size(); cut += (cut < 64 ? 1 : 7)) {
      // Copies just the kept bytes, so the missing ones don't lie behind the end. At cut 0 the
      // vector is empty and its data pointer may be null.
      std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      XDocument doc;
      std::string message;
      HRESULT hr = Read(part, &doc, &message);
      // An uncompressed file cut right after a complete object is still a
      // valid file, with fewer objects; a compressed one never is.
      if (SUCCEEDED(hr)) {
        // The fixture names tell the formats apart: "zip" occurs only in those of the compressed
        // files.
        EXPECT_EQ(std::strstr(file, "zip"), nullptr) << file << " cut at " << cut;
        EXPECT_LT(doc.objects.size(), 6u) << file << " cut at " << cut;
        continue;
      }
      EXPECT_FALSE(message.empty()) << file << " cut at " << cut;
      EXPECT_NE(message.find("test.x"), std::string::npos) << message;
    }
  }
}

TEST(XFileReader, RejectsCorruptBinaryAndCompressedData) {
  // Both files start with a 16-byte header. In the binary one the tokens follow directly. In the
  // compressed one a 4-byte total size stands at 16, then the first block: uncompressed size at
  // 20, packed size at 22, "CK" at 24 and Deflate data from 26. Token errors count bytes from
  // after the header, hence byte 0 for the token at 16, while block errors count from the start of
  // the file, hence byte 20.
  const std::vector<uint8_t> bin = Fixture("scene_bin.x");
  const std::vector<uint8_t> bzip = Fixture("scene_bzip.x");
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    HRESULT code;
    const char* message;
  };
  std::vector<Case> cases;
  // Takes the file by value, so each case damages its own copy. The patch overwrites without
  // growing the vector, so at plus the patch size must stay within the file.
  auto patched = [](std::vector<uint8_t> b, size_t at, std::vector<uint8_t> with) {
    std::memcpy(b.data() + at, with.data(), with.size());
    return b;
  };
  // An unknown token code where the first token stands.
  cases.push_back({"bad token", patched(bin, 16, {0x63, 0x00}), D3DXFERR_PARSEERROR, "test.x (byte 0): unknown token code 99"});
  // A name whose length runs past the end.
  cases.push_back({"long name", patched(bin, 16 + 2 + 2, {0xFF, 0xFF, 0xFF, 0x7F}), D3DXFERR_PARSEERROR, "file ends inside"});
  // The signature of the first block.
  cases.push_back({"no CK", patched(bzip, 16 + 4 + 4, {'X', 'X'}), D3DXFERR_BADFILE, "test.x (byte 20): expected \"CK\""});
  // Deflate data scrambled.
  cases.push_back({"bad deflate", patched(bzip, 16 + 4 + 6, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), D3DXFERR_BADFILE, "test.x (byte 20)"});
  // The stated uncompressed size larger than what the blocks hold.
  cases.push_back({"total too big", patched(bzip, 16, {0xFF, 0xFF, 0x00, 0x00}), D3DXFERR_BADFILE, "uncompressed"});
  // The first block's uncompressed size beyond 32 KiB.
  cases.push_back({"block too big", patched(bzip, 16 + 4, {0xFF, 0xFF}), D3DXFERR_BADFILE, "bad uncompressed size"});
  for (const Case& c : cases) {
    XDocument doc;
    std::string message;
    EXPECT_EQ(Read(c.bytes, &doc, &message), c.code) << c.name << ": " << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << "\ngot: " << message;
  }
}

TEST(XFileReader, CompressedSizesReadEitherWayTheyAreCounted) {
  // Sizes that leave out the header (the file's) or the "CK" signature
  // (the block's) are read as well as the documented ones.
  std::vector<uint8_t> bzip = Fixture("scene_bzip.x");
  XDocument expected;
  std::string message;
  // The reference must be read before the patches below, which change bzip in place.
  ASSERT_EQ(Read(bzip, &expected, &message), S_OK);
  uint32_t total;
  std::memcpy(&total, &bzip[16], 4);
  // Takes off the 16 header bytes that the stored total includes: a total of 1016 would become
  // 1000.
  total -= 16;
  std::memcpy(&bzip[16], &total, 4);
  uint16_t packed;
  std::memcpy(&packed, &bzip[22], 2);
  // Takes off the two bytes of "CK". Only the first block's size is changed.
  packed -= 2;
  std::memcpy(&bzip[22], &packed, 2);
  XDocument doc;
  ASSERT_EQ(Read(bzip, &doc, &message), S_OK) << message;
  EXPECT_EQ(Describe(doc), Describe(expected));
}

// Files written by tools/xfile from nested.x in the forms exporters use:
// binary and compressed binary whose strings end with 2-byte separators,
// and text with a '}' after the last object.
TEST(XFileReader, ExportersFormsReadAsTheirDescription) {
  XDocument original;
  std::string message;
  ASSERT_EQ(Read(Fixture("nested.x"), &original, &message), S_OK) << message;
  const std::string expected = Describe(original);
  // Makes sure the string is in the reference at all; otherwise the comparisons below could agree
  // without having tested one.
  ASSERT_NE(expected.find("\"stone.png\""), std::string::npos);
  for (const char* file : {"nested_bin.x", "nested_bin2.x", "nested_bzip2.x", "nested_stray.x"}) {
    XDocument doc;
    ASSERT_EQ(Read(Fixture(file), &doc, &message), S_OK) << file << ": " << message;
    EXPECT_EQ(Describe(doc), expected) << file;
    // A stray '}' is only a warning: the read succeeds with the full tree, but the message is
    // filled. Callers can't take a non-empty message for failure.
    if (std::strcmp(file, "nested_stray.x") == 0)
      EXPECT_NE(message.find("test.x(95): warning: '}' without its '{'"), std::string::npos) << message;
    else
      EXPECT_EQ(message, "") << file;
  }
  // The short form really is in the file: the string's bytes, then the
  // separator's code in 2 bytes, then the next token ('}').
  const std::vector<uint8_t> bin2 = Fixture("nested_bin2.x");
  const std::string bytes(bin2.begin(), bin2.end());
  const size_t at = bytes.find("stone.png");
  ASSERT_NE(at, std::string::npos);
  // "stone.png" has 9 characters, so at + 9 is the first byte after it. The explicit length 4 is
  // needed because the expected bytes contain zeros, which would end a plain C string early.
  EXPECT_EQ(bytes.substr(at + 9, 4), std::string("\x14\x00\x0b\x00", 4));

  // Both forms written in memory, and a wrong separator refused.
  for (uint32_t terminator : {2u, 4u}) {
    XWriteOptions options;
    options.format = XFormat::Binary;
    options.stringTerminatorBytes = terminator;
    std::vector<uint8_t> written;
    std::string error;
    ASSERT_TRUE(WriteXFile(original, options, &written, &error)) << error;
    XDocument doc;
    ASSERT_EQ(Read(written, &doc, &message), S_OK) << message;
    EXPECT_EQ(Describe(doc), expected);
  }
  std::vector<uint8_t> broken = bin2;
  // Changes only the low byte of the 2-byte code; the high byte is already 0, so the code becomes
  // 10.
  broken[at + 9] = 0x0a;  // '{' after the string
  XDocument doc;
  EXPECT_EQ(Read(broken, &doc, &message), D3DXFERR_PARSEERROR);
  EXPECT_NE(message.find("expected ';' or ',' after a string"), std::string::npos) << message;
}
