// Parses arbitrary bytes as one or more XML documents and walks what was read.
#include <cstdint>

#include "engine/io/stream.h"
#include "engine/io/xml.h"
#include "tests/fuzz/fuzz_quiet.h"

namespace {

void walk(QXmlNode& a_node, int a_depth)
{
    a_node.getattr_intdef("id", 0);
    a_node.getattr_floatdef("x", 0.0f);
    a_node.find_child_index("obj", 0);
    a_node.find_child(nullptr, "type", "ANCHER");
    a_node.find_ancher_obj(0);
    if (a_depth < 8)
        for (auto& child : a_node.m_children)
            walk(*child, a_depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tsl_fuzz_quiet();
    if (size > (1u << 20))
        return 0;
    QMemoryStream* s = QMemoryStream::create_from_buffer("fuzz", data, static_cast<int32_t>(size));
    for (int doc = 0; doc < 3 && !s->eof(); ++doc) {
        const int32_t before = s->tell();
        QXmlError error;
        auto root = qxml_parse_stream(s, &error);
        // A refused document always comes with a reason for its caller, and only then.
        if (root ? !error.message.empty() : error.message.empty())
            __builtin_trap();
        if (root) {
            walk(*root, 0);
            QXmlNode copy(*root);
            root->clear();
        }
        if (s->tell() <= before)
            break;
    }
    s->release();
    return 0;
}
