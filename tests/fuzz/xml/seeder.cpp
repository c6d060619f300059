// Writes seed documents for the XML fuzz target.
#include <cstdio>
#include <filesystem>

#include "tests/fuzz/seed_support.h"

int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    // The fuzz target reads up to three documents from one stream, so the third and fifth entries
    // hold two each. The fourth breaks off inside an attribute, and the fifth ends with a closing
    // tag that does not match, after a document that parses on its own.
    const char* docs[] = {
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<a x='1' y=\"2\"/>",
        ("<?xml?>\n<!-- map -- data -->\n<map name='m1'>\n  <!---->\n"
         "  <obj type='ANCHER' id='0x10' x='1.5'/>\n  <obj type='block'>\n    <sub v='010'/>\n"
         "  </OBJ>\n</map>\n"),
        ("<?xml?><seq><scene id='title'/><scene/><SCENE id='Stage1' next='2'></scene></seq>"
         "<?xml?><b/>"),
        "<?xml?><a><b x=<y/></a>",
        "<?xml?><a x='it\"s'/><?xml?><a></c>",
    };
    int n = 0;
    for (const char* doc : docs) {
        tsl_fuzz::write_seed(dir / ("doc" + std::to_string(n++) + ".xml"), doc);
    }
    std::printf("wrote %d seeds to %s\n", n, dir.c_str());
    return 0;
}
