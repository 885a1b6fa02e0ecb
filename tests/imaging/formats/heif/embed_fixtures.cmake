# Makes OUTPUT, a C++ source holding the bytes of each HEIF and AVIF file in
# FOLDER, so that the tests carry their sources wherever they run (Wine included).
file(GLOB files ${FOLDER}/*.heic ${FOLDER}/*.avif)
set(body "")
foreach(file ${files})
  get_filename_component(name ${file} NAME)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "    {\"${name}\", {${bytes}}},\n")
endforeach()
file(WRITE ${OUTPUT} "// Made by the build from tests/imaging/formats/heif.\n"
  "#include \"imaging/formats/heif_fixture_files.h\"\n\n#include <map>\n\n"
  "namespace crovanta::testing {\n\n"
  "std::vector<std::uint8_t> HeifFixtureBytes(const std::string& name) {\n"
  "  static const std::map<std::string, std::vector<std::uint8_t>> kFiles{\n${body}  };\n"
  "  return kFiles.at(name);\n}\n\n}  // namespace crovanta::testing\n")
