// Documents made to make the reader's work per element grow with the
// document: nesting without end, namespace declarations by the thousand,
// and single tokens of megabytes. Names are resolved by walking the open
// elements and the declarations in scope, so both are bounded; a token is
// read again from its start at every chunk, so chunks grow with it.
#include "container_import/container_file.h"
#include "container_import/result_codes.h"
#include "container_import/xml_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Any element is welcome, as in the tokenxml reader.
const xml_element_def any_table[] = {
    XML_ELEMENT_WILDCARD(XML_COLLECT_TEXT),
    XML_ELEMENT_TABLE_END,
};

std::string nested(std::size_t depth, const std::string &open_root, const std::string &name)
{
    std::string doc = "<" + name + open_root + ">";
    for (std::size_t i = 1; i < depth; i++)
        doc += "<" + name + ">";
    for (std::size_t i = 1; i < depth; i++)
        doc += "</" + name + ">";
    return doc + "</" + name + ">";
}

std::string declarations(std::size_t count, std::size_t first = 0)
{
    std::string attrs;
    for (std::size_t i = first; i < first + count; i++)
        attrs += " xmlns:p" + std::to_string(i) + "=\"urn:x\"";
    return attrs;
}

struct HostileCase {
    const char *name;
    std::string doc;
    const char *message; // start of the error text, nullptr when the read succeeds
};

std::string read(const std::string &doc, bool *ok)
{
    xml_reader *r = nullptr;
    EXPECT_EQ(xml_reader_new(&r), 0);
    EXPECT_EQ(xml_reader_add_handlers(r, any_table, nullptr, nullptr, nullptr, nullptr), 0);
    // in chunks, as the file drivers feed
    for (std::size_t at = 0; at < doc.size(); at += 8192)
        xml_reader_feed(r, doc.data() + at, std::min<std::size_t>(8192, doc.size() - at));
    xml_reader_feed(r, "", 0);
    *ok = xml_reader_ok(r) == 1;
    std::string text = xml_reader_error_text(r);
    xml_reader_free(r);
    return text;
}

TEST(XmlReaderHostile, NestingAndDeclarationsAreBounded)
{
    const std::size_t depth = XML_MAX_DEPTH;
    const std::size_t decls = XML_MAX_NAMESPACE_DECLARATIONS;
    const HostileCase cases[] = {
        {"nesting at the limit", nested(depth, "", "a"), nullptr},
        {"one level deeper", nested(depth + 1, "", "a"),
         "XML elements nested too deeply in 'a' at line 1."},
        // 600 KB that took minutes to refuse: every element walked all of
        // its ancestors to find a default namespace
        {"two hundred thousand levels", nested(200000, "", "a"), "XML elements nested too deeply"},
        {"prefixed names, deep", nested(200000, declarations(1), "p0:a"),
         "XML elements nested too deeply"},
        {"declarations at the limit", "<a" + declarations(decls) + "/>", nullptr},
        {"one declaration more", "<a" + declarations(decls + 1) + "/>",
         "Too many namespace declarations in 'a' at line 1."},
        {"default declarations count too", "<a xmlns=\"urn:y\"" + declarations(decls) + "/>",
         "Too many namespace declarations"},
        {"declarations spread over nested elements",
         "<a" + declarations(decls - 6) + "><b" + declarations(6, decls) +
             "><c xmlns:q=\"urn:z\"/>" + "</b></a>",
         "Too many namespace declarations in 'c'"},
        {"siblings do not add up",
         "<a" + declarations(decls - 1) + "><b xmlns:q=\"urn:z\"/><c xmlns:q=\"urn:z\"/></a>",
         nullptr},
    };
    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        const std::string text = read(c.doc, &ok);
        if (c.message == nullptr) {
            EXPECT_TRUE(ok) << text;
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
        }
    }
}

// A document served in the reads asked for, logging where each begins and
// ends.
struct LoggedSource {
    const std::string *doc = nullptr;
    std::size_t at = 0;
    std::vector<std::pair<std::size_t, std::size_t>> reads;
};

std::size_t logged_read(void *source, char *buf, std::size_t want, bool *)
{
    LoggedSource *s = static_cast<LoggedSource *>(source);
    const std::size_t n = std::min(want, s->doc->size() - s->at);
    std::memcpy(buf, s->doc->data() + s->at, n);
    s->reads.push_back({s->at, s->at + n});
    s->at += n;
    return n;
}

struct TokenCase {
    const char *name;
    std::string head, token, tail; // the document is head + token + tail
};

// Expat reads a token it has not seen the end of again from the token's
// start at the next chunk: the bytes it reads are those of each chunk, and
// again those of the token before a chunk that begins inside it. Fed in
// fixed 8 KiB chunks, a token of 2 MiB costs 250 MiB of reading; the cost
// must stay a small multiple of the document, and the chunks small where
// no long token is pending.
TEST(XmlReaderHostile, LongTokensCostTimeLinearInTheirLength)
{
    const std::string mib2(std::size_t(2) << 20, 'y');
    std::string elements;
    while (elements.size() < mib2.size())
        elements += "<b x='1'>text</b>";
    const TokenCase cases[] = {
        {"attribute value", "<a>", "<b x='" + mib2 + "'/>", "</a>"},
        {"comment", "<a><b/>", "<!--" + mib2 + "-->", "</a>"},
        {"element name", "<a>", "<b" + mib2 + "/>", "</a>"},
        {"many small elements", "<a>", "", elements + "</a>"},
    };
    for (const TokenCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string doc = c.head + c.token + c.tail;
        const std::size_t begin = c.head.size(), end = begin + c.token.size();
        LoggedSource logged;
        logged.doc = &doc;
        xml_reader *r = nullptr;
        ASSERT_EQ(xml_reader_new(&r), 0);
        ASSERT_EQ(xml_reader_add_handlers(r, any_table, nullptr, nullptr, nullptr, nullptr), 0);
        const int32_t error = KC_OK;
        EXPECT_EQ(feed_container(logged_read, &logged, r, error), KC_OK)
            << xml_reader_error_text(r);
        xml_reader_free(r);

        std::size_t scanned = 0, largest = 0;
        for (const auto &[from, to] : logged.reads) {
            scanned += to - (from > begin && from < end ? begin : from);
            largest = std::max(largest, to - from);
        }
        EXPECT_LE(scanned, 4 * doc.size());
        EXPECT_LE(largest, 8192 + c.token.size());
    }
}

} // namespace
