// Converts a .X file (any variant) into other variants of the format.
//
//   xfile_convert [--format txt|bin|tzip|bzip] [--float64] [--no-templates] [--short-string-ends] [--stray-brace] IN OUT
//   xfile_convert --all [--float64] [--no-templates] [--short-string-ends] [--stray-brace] IN OUTBASE
//
// --all writes OUTBASE_txt.x, OUTBASE_bin.x, OUTBASE_tzip.x and OUTBASE_bzip.x.
// --short-string-ends ends binary strings with 2-byte separators, as many
// exporters do; --stray-brace puts a '}' after the last object of a text
// file, as an old exporter did.
// The input is usually a hand-written or generated text file: the one
// description every variant is made from.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "d3dx9/xfile/xfile_reader.h"
#include "d3dx9/xfile/xfile_writer.h"
#include "win32/kernel/files.h"

namespace {

using winlin::xfile::XFormat;

int Usage() {
  std::fprintf(stderr,
               "usage: xfile_convert [--format txt|bin|tzip|bzip] [--float64] [--no-templates]\n"
               "                     [--short-string-ends] [--stray-brace] IN OUT\n"
               "       xfile_convert --all [--float64] [--no-templates] [--short-string-ends] [--stray-brace] IN OUTBASE\n");
  return 2;
}

// The match is exact and case-sensitive, and *format keeps its value when nothing matches.
bool ParseFormat(const char* s, XFormat* format) {
  static const std::pair<const char*, XFormat> kFormats[] = {
      {"txt", XFormat::Text}, {"bin", XFormat::Binary}, {"tzip", XFormat::TextCompressed}, {"bzip", XFormat::BinaryCompressed}};
  for (const auto& f : kFormats)
    if (std::strcmp(s, f.first) == 0) {
      *format = f.second;
      return true;
    }
  return false;
}

// Builds the whole output in memory before opening the path, so a document that cannot be
// converted leaves an existing file as it was.
bool Write(const winlin::xfile::XDocument& document, const winlin::xfile::XWriteOptions& options, const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!winlin::xfile::WriteXFile(document, options, &bytes, &error)) {
    std::fprintf(stderr, "xfile_convert: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  // The tests run left to right, so a failed open never reaches fwrite. The result of fclose
  // counts too, because buffered bytes may be written only then.
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "xfile_convert: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  winlin::xfile::XWriteOptions options;
  bool all = false;
  std::vector<const char*> paths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc) {
      if (!ParseFormat(argv[++i], &options.format)) return Usage();
    } else if (std::strcmp(argv[i], "--float64") == 0) {
      options.floatBits = 64;
    } else if (std::strcmp(argv[i], "--no-templates") == 0) {
      options.declareTemplates = false;
    } else if (std::strcmp(argv[i], "--short-string-ends") == 0) {
      options.stringTerminatorBytes = 2;
    } else if (std::strcmp(argv[i], "--stray-brace") == 0) {
      options.strayClosingBrace = true;
    } else if (std::strcmp(argv[i], "--all") == 0) {
      all = true;
    } else if (argv[i][0] == '-' && argv[i][1]) {
      return Usage();
    } else {
      paths.push_back(argv[i]);
    }
  }
  if (paths.size() != 2) return Usage();

  std::vector<uint8_t> input;
  if (!winlin::ReadWholeFile(paths[0], &input)) {
    std::fprintf(stderr, "xfile_convert: cannot read %s\n", paths[0]);
    return 1;
  }
  winlin::xfile::XDocument document;
  std::string message;
  if (FAILED(winlin::xfile::ReadXFile(input.data(), input.size(), paths[0], &document, &message))) {
    std::fprintf(stderr, "xfile_convert: %s\n", message.c_str());
    return 1;
  }
  if (!all) return Write(document, options, paths[1]) ? 0 : 1;
  static const std::pair<const char*, XFormat> kAll[] = {
      {"_txt.x", XFormat::Text}, {"_bin.x", XFormat::Binary}, {"_tzip.x", XFormat::TextCompressed}, {"_bzip.x", XFormat::BinaryCompressed}};
  for (const auto& variant : kAll) {
    options.format = variant.second;
    if (!Write(document, options, std::string(paths[1]) + variant.first)) return 1;
  }
  return 0;
}
