// Table-driven XML reader: namespace resolution, element matching, text
// collection, failure messages, limits and hostile documents; the small
// text helpers beside it.
#include "container_import/xml_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "container_import/result_codes.h"
#include "container_import/text_buffer.h"
#include "container_import/wiped_memory.h"

namespace {

// The recorder prints these ids as plain numbers, so the expected event strings depend on the
// values: changing ITEM_A from 2 breaks each "<2>2" below.
enum {
    ROOT = 1,
    ITEM_A = 2,
    ITEM_B = 3,
    PLAIN = 4,
    HOLDER = 5,
    CHILD = 6,
    RAW = 7,
    LATIN = 8,
    TRIMMED = 9,
    STREAM = 10
};

// The two "item" rows differ in their namespace alone, so the id in an event tells which namespace
// was resolved. An empty namespace stands for elements that have none.
const xml_element_def main_table[] = {
    {"urn:a", "root", ROOT, 0},
    {"urn:a", "item", ITEM_A, XML_COLLECT_TEXT},
    {"urn:b", "item", ITEM_B, XML_COLLECT_TEXT},
    {"", "plain", PLAIN, XML_COLLECT_TEXT},
    {"urn:a", "holder", HOLDER, XML_COLLECT_TEXT},
    {"urn:a", "child", CHILD, 0},
    {"urn:a", "raw", RAW, XML_RAW_SUBTREE},
    {"urn:a", "latin", LATIN, XML_COLLECT_TEXT | XML_TO_LATIN1},
    {"urn:a", "trimmed", TRIMMED, XML_COLLECT_TEXT | XML_TRIM_LEADING},
    {"urn:a", "stream", STREAM, XML_TEXT_TO_CALLBACK},
    XML_ELEMENT_TABLE_END,
};

// Records every callback as text: "<id" at a start, ">id" at an end, with
// "=text" when the element collected text and "^parent,grandparent" ids.
struct Recorder {
    // on_end asks the reader for the ids of the ancestors, so this must be set before the first
    // feed. The Reader constructor does that.
    xml_reader *reader = nullptr;
    std::string events;
    std::string streamed;
    // No table row or special id used here is -100, so a switch left at its default never fires.
    int32_t reject_parent = -100, reject_child = -100; // validator answers -1
    int32_t skip_child = -100;                         // validator answers 1
    int32_t fail_end_id = -100;                        // end handler answers 1
    const char *fail_message = nullptr;
};

// The answer steers the row search: 0 takes the row, 1 passes it over so that the next matching
// row is tried, and -1 refuses the document. A rejection needs both the parent and the child id to
// match.
int validator(void *user, int32_t parent_id, int32_t child_id)
{
    Recorder *rec = static_cast<Recorder *>(user);
    if (parent_id == rec->reject_parent && child_id == rec->reject_child)
        return -1;
    return child_id == rec->skip_child ? 1 : 0;
}

int on_start(void *user, const xml_element_def *entry, const char **)
{
    Recorder *rec = static_cast<Recorder *>(user);
    rec->events += "<" + std::to_string(entry->id);
    return 0;
}

// Null text and empty text are told apart: an element that collects nothing writes no "=", while
// an empty collecting element writes "=" with nothing after it. An item holding x directly under
// the root gives ">2=x^1,0".
int on_end(void *user, const xml_element_def *entry, const char *text)
{
    Recorder *rec = static_cast<Recorder *>(user);
    rec->events += ">" + std::to_string(entry->id);
    // All elements taken by the wildcard share one id, so the element's own name is added to tell
    // them apart.
    if (entry->id == XML_ID_WILDCARD)
        rec->events += std::string(":") + entry->name;
    if (text != nullptr)
        rec->events += std::string("=") + text;
    // Both ids are relative to the element that is ending. For a top-level element the parent is
    // 0, the document root, and the grandparent is -2, meaning none.
    rec->events += "^" + std::to_string(xml_reader_parent_id(rec->reader)) + "," +
                   std::to_string(xml_reader_grandparent_id(rec->reader));
    // The event is already written at this point, so the element whose handler fails still appears
    // in the record.
    if (entry->id == rec->fail_end_id) {
        // The "%s" keeps a percent sign in the message from being read as a format. Without a
        // message the read fails with an empty error text.
        if (rec->fail_message != nullptr)
            xml_reader_set_error(rec->reader, "%s", rec->fail_message);
        return 1;
    }
    return 0;
}

// Expat may deliver one run of text in several pieces, for example around an entity such as &lt;,
// so the pieces are appended, by length and not up to a terminator.
void on_chars(void *user, const xml_element_def *, const char *bytes, int len)
{
    static_cast<Recorder *>(user)->streamed.append(bytes, static_cast<std::size_t>(len));
}

// The strings are copies, so an outcome stays valid after the reader it came from is freed, as
// read_whole requires.
struct Outcome {
    bool ok;
    std::string error;
    std::string events;
};

// Owns one xml_reader and the Recorder its callbacks write to. The reader keeps the address of
// rec, so a copied object would free the reader twice and its callbacks would go on writing to the
// first object's record.
class Reader {
public:
    // The table becomes the first handler set of the reader. A test that needs a second set adds
    // it through get() before it feeds anything.
    explicit Reader(const xml_element_def *table = main_table)
    {
        EXPECT_EQ(xml_reader_new(&reader_), KC_OK);
        rec.reader = reader_;
        EXPECT_EQ(xml_reader_add_handlers_text(reader_, table, validator, on_start, on_chars,
                                               on_end, &rec),
                  KC_OK);
    }
    ~Reader() { xml_reader_free(reader_); }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    xml_reader *get() { return reader_; }
    // An empty string is no chunk: length 0 would end the document.
    void feed(const std::string &s)
    {
        if (!s.empty())
            xml_reader_feed(reader_, s.data(), s.size());
    }
    // Length 0 tells the reader that the document is complete. An element left open or a missing
    // root is reported here and not while feeding.
    void finish() { xml_reader_feed(reader_, "", 0); }
    // May be called at any time. Before finish() a true ok means just that nothing has failed so
    // far, not that the document is complete.
    Outcome outcome() const
    {
        return {xml_reader_ok(reader_) == 1, xml_reader_error_text(reader_), rec.events};
    }

    // The destructor body frees the reader before the members are destroyed, so rec outlives each
    // callback that could use it.
    Recorder rec;

private:
    xml_reader *reader_ = nullptr;
};

// Feeds the document as a single chunk. Tests that depend on chunk borders, or on the state before
// the end, drive a Reader themselves.
Outcome read_whole(const std::string &doc)
{
    Reader r;
    r.feed(doc);
    r.finish();
    return r.outcome();
}

// To read an expected string, take "<1<2>2=x^1,0>1^0,-2": root starts, item starts, item ends with
// text x below parent 1 and grandparent 0, then root ends below the document root (0) with no
// grandparent (-2). The id shows which row matched and thereby which namespace was in force.
TEST(XmlReaderNamespaces, ResolutionAndMatching)
{
    struct Case {
        const char *what;
        const char *doc;
        const char *events; // when the read succeeds
        const char *error;  // else the message
    } const cases[] = {
        {"prefixed", "<a:root xmlns:a='urn:a'><a:item>x</a:item></a:root>", "<1<2>2=x^1,0>1^0,-2",
         nullptr},
        {"default", "<root xmlns='urn:a'><item>x</item></root>", "<1<2>2=x^1,0>1^0,-2", nullptr},
        {"default redeclared on a child",
         "<root xmlns='urn:a'><item xmlns='urn:b'>y</item><item>z</item></root>",
         "<1<3>3=y^1,0<2>2=z^1,0>1^0,-2", nullptr},
        {"prefix redeclared on a child",
         "<p:root xmlns:p='urn:a'><p:item xmlns:p='urn:b'>y</p:item><p:item>z</p:item></p:root>",
         "<1<3>3=y^1,0<2>2=z^1,0>1^0,-2", nullptr},
        {"prefix declared on the element itself",
         "<root xmlns='urn:a'><q:item xmlns:q='urn:b'>y</q:item></root>", "<1<3>3=y^1,0>1^0,-2",
         nullptr},
        {"empty default declaration keeps the inherited one",
         "<root xmlns='urn:a'><item xmlns=''>x</item></root>", "<1<2>2=x^1,0>1^0,-2", nullptr},
        {"no namespace", "<plain>t</plain>", "<4>4=t^0,-2", nullptr},
        {"prefix and default side by side",
         "<root xmlns='urn:a' xmlns:b='urn:b'><b:item>1</b:item><item>2</item></root>",
         "<1<3>3=1^1,0<2>2=2^1,0>1^0,-2", nullptr},
        {"names and namespaces in other letter case", "<ROOT xmlns='URN:A'><Item>x</Item></ROOT>",
         "<1<2>2=x^1,0>1^0,-2", nullptr},
        {"declaration attribute in other letter case", "<p:root XMLNS:p='urn:a'/>", "<1>1^0,-2",
         nullptr},
        {"prefixes compare exactly", "<P:root xmlns:p='urn:a'/>", nullptr,
         "Undeclared namespace in 'P:root' at line 1."},
        {"undeclared prefix", "<root xmlns='urn:a'>\n<q:item/></root>", nullptr,
         "Undeclared namespace in 'q:item' at line 2."},
        {"prefix out of scope", "<root xmlns='urn:a'><b:item xmlns:b='urn:b'/><b:item/></root>",
         nullptr, "Undeclared namespace in 'b:item' at line 1."},
        {"element in the wrong namespace", "<root xmlns='urn:c'/>", nullptr,
         "Unknown XML element `root (in urn:c)'"},
        {"namespaced row, element without namespace", "<root/>", nullptr,
         "Unknown XML element `root (in )'"},
    };
    for (const Case &c : cases) {
        // Each document gets a fresh reader, so neither declarations nor a failure carry over to
        // the next case.
        Outcome o = read_whole(c.doc);
        if (c.error == nullptr) {
            EXPECT_TRUE(o.ok) << c.what << ": " << o.error;
            EXPECT_EQ(o.events, c.events) << c.what;
            EXPECT_EQ(o.error, "") << c.what;
        } else {
            EXPECT_FALSE(o.ok) << c.what;
            EXPECT_EQ(o.error, c.error) << c.what;
        }
    }
}

TEST(XmlReaderErrors, ExactMessages)
{
    struct Case {
        const char *doc;
        const char *message;
    } const cases[] = {
        {"<p:root xmlns:p=''/>",
         "Invalid namespace declaration for 'xmlns:p' in 'p:root' at line 1."},
        {"<root xmlns='urn:a'>\n\n<item xmlns:='urn:b'/></root>",
         "Invalid namespace declaration for 'xmlns:' in 'item' at line 3."},
        {"<q:root/>", "Undeclared namespace in 'q:root' at line 1."},
        {"<p: xmlns:p='urn:a'/>", "Element name missing in 'p:' at line 1."},
        {"<root xmlns='urn:a'><other/></root>", "Unknown XML element `other (in urn:a)'"},
        {"<root xmlns='urn:a'><item></root>", "XML parse error at line 1: mismatched tag"},
        {"<root xmlns='urn:a'><latin>\xE2\x82\xAC</latin></root>",
         "XML parser received non-8-bit data"},
    };
    for (const Case &c : cases) {
        Outcome o = read_whole(c.doc);
        EXPECT_FALSE(o.ok) << c.doc;
        EXPECT_EQ(o.error, c.message) << c.doc;
    }
}

// The message names both elements by their display names. For a top-level element the parent is
// XML_ID_ROOT, shown as "document root".
TEST(XmlReaderErrors, ValidatorRejection)
{
    struct Case {
        int32_t parent, child;
        const char *doc;
        const char *message;
    } const cases[] = {
        {ROOT, ITEM_A, "<root xmlns='urn:a'><item/></root>",
         "XML is not valid (item found in parent root)"},
        {XML_ID_ROOT, ROOT, "<root xmlns='urn:a'/>",
         "XML is not valid (root found in parent document root)"},
    };
    for (const Case &c : cases) {
        Reader r;
        r.rec.reject_parent = c.parent;
        r.rec.reject_child = c.child;
        r.feed(c.doc);
        r.finish();
        EXPECT_EQ(r.outcome().error, c.message);
        EXPECT_FALSE(r.outcome().ok);
    }
}

// Names match without regard to case, so both rows fit <e>. The validator answers 1 for row 20,
// the search moves on, and row 21 takes the element and collects its text. The skipped row leaves
// no event.
TEST(XmlReaderMatching, ValidatorCanPassOnToTheNextRow)
{
    const xml_element_def table[] = {
        {"", "e", 20, 0},
        {"", "E", 21, XML_COLLECT_TEXT},
        XML_ELEMENT_TABLE_END,
    };
    Reader r(table);
    r.rec.skip_child = 20;
    r.feed("<e>v</e>");
    r.finish();
    EXPECT_TRUE(r.outcome().ok) << r.outcome().error;
    EXPECT_EQ(r.outcome().events, "<21>21=v^0,-2");
}

// The wildcard is a fallback: rows that name the element are preferred wherever they stand in the
// table. The entry passed to the handler carries the name from the document in its own spelling,
// here "Other".
TEST(XmlReaderMatching, WildcardTakesWhatNoRowNames)
{
    const xml_element_def table[] = {
        {"urn:a", "root", ROOT, 0},
        XML_ELEMENT_WILDCARD(XML_COLLECT_TEXT),
        {"urn:a", "item", ITEM_A, XML_COLLECT_TEXT},
        XML_ELEMENT_TABLE_END,
    };
    Reader r(table);
    r.feed("<root xmlns='urn:a'><item>named</item><Other>free</Other></root>");
    r.finish();
    EXPECT_TRUE(r.outcome().ok) << r.outcome().error;
    // the named row wins even though it comes after the wildcard
    EXPECT_EQ(r.outcome().events, "<1<2>2=named^1,0<-1>-1:Other=free^1,0>1^0,-2");

    Reader rejecting(table);
    rejecting.rec.reject_parent = ROOT;
    rejecting.rec.reject_child = XML_ID_WILDCARD;
    // No finish() is needed, because the validator is asked at the start tag and the refusal is
    // there as soon as the chunk is fed.
    rejecting.feed("<root xmlns='urn:a'><x/></root>");
    EXPECT_EQ(rejecting.outcome().error, "XML is not valid (unknown element found in parent root)");
}

// Rows come in sets, one for each registration, and the search for a child begins at the set that
// matched its parent. In the last case "in" came from the second set, so the inner "top" is looked
// for from there and not found. The events stop at "<30<31" because no end handler runs after the
// failure.
TEST(XmlReaderMatching, LaterSetsAreSearchedFromTheParentsSetOn)
{
    const xml_element_def outer[] = {{"", "top", 30, 0}, XML_ELEMENT_TABLE_END};
    const xml_element_def inner[] = {{"", "in", 31, XML_COLLECT_TEXT}, XML_ELEMENT_TABLE_END};
    struct Case {
        const char *doc;
        bool ok;
        const char *events;
    } const cases[] = {
        {"<top><in>v</in></top>", true, "<30<31>31=v^30,0>30^0,-2"},
        // top-level elements are looked up from the first set on
        {"<in/>", true, "<31>31=^0,-2"},
        // an element of the first set is not found below one of the second
        {"<top><in><top/></in></top>", false, "<30<31"},
    };
    for (const Case &c : cases) {
        Reader r(outer);
        // The second set reports to the same Recorder, so the events of both sets land in one
        // string in document order.
        ASSERT_EQ(xml_reader_add_handlers(r.get(), inner, validator, on_start, on_end, &r.rec),
                  KC_OK);
        r.feed(c.doc);
        r.finish();
        EXPECT_EQ(r.outcome().ok, c.ok) << c.doc;
        EXPECT_EQ(r.outcome().events, c.events) << c.doc;
    }
}

// The document is split at each byte offset in turn, so a cut falls inside tags, inside &amp;,
// between the two bytes of the accented letter and within the leading blanks. State for all of
// these has to survive from one feed to the next.
TEST(XmlReaderText, ChunkBoundariesDoNotChangeTheText)
{
    const std::string doc = "<root xmlns='urn:a'><item>hello &amp; world</item>"
                            "<latin>caf\xC3\xA9</latin><trimmed> \n\t x y </trimmed></root>";
    // The UTF-8 pair C3 A9 becomes the single byte E9. Trimming removes the blanks, newline and
    // tab in front of "x y " but keeps the blank at its end.
    const std::string expected = "<1<2>2=hello & world^1,0<8>8=caf\xE9^1,0<9>9=x y ^1,0>1^0,-2";
    // At the first and the last offset one half is empty, and feed() drops it. Passed on, it would
    // have ended the document early.
    for (std::size_t cut = 0; cut <= doc.size(); ++cut) {
        Reader r;
        r.feed(doc.substr(0, cut));
        r.feed(doc.substr(cut));
        r.finish();
        EXPECT_TRUE(r.outcome().ok) << cut << ": " << r.outcome().error;
        EXPECT_EQ(r.outcome().events, expected) << cut;
    }
}

// An element that collects text gets what follows its last child: for the holder the result is
// "cd", not "abcd", since "ab" is gone once the child has started. The root does not collect, so
// "tail" appears nowhere and its end event has no "=".
TEST(XmlReaderText, EachElementGetsItsOwnText)
{
    struct Case {
        const char *doc;
        const char *events;
    } const cases[] = {
        // the holder's text after its child is its own; the child collects nothing
        {"<root xmlns='urn:a'><holder>ab<child>zz</child>cd</holder></root>",
         "<1<5<6>6^5,1>5=cd^1,0>1^0,-2"},
        // a collecting child does not hand its text to the parent
        {"<root xmlns='urn:a'><item>v</item>tail</root>", "<1<2>2=v^1,0>1^0,-2"},
        {"<root xmlns='urn:a'><item/></root>", "<1<2>2=^1,0>1^0,-2"},
    };
    for (const Case &c : cases) {
        Outcome o = read_whole(c.doc);
        EXPECT_TRUE(o.ok) << c.doc << ": " << o.error;
        EXPECT_EQ(o.events, c.events) << c.doc;
    }
}

// The copy is rebuilt from the parsed elements and is not the source bytes: the prefix is dropped
// from the element name, attribute values get double quotes, and <c/> becomes a start and an end
// tag. Elements inside the subtree cause no events, and the item after it is matched as usual.
TEST(XmlReaderText, RawSubtreeCopy)
{
    Outcome o = read_whole("<root xmlns='urn:a'><raw><p:b xmlns:p='urn:x' x='1'>t</p:b>"
                           "<c/></raw><item>after</item></root>");
    EXPECT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.events,
              "<1<7>7=<b xmlns:p=\"urn:x\" x=\"1\">t</b><c></c>^1,0<2>2=after^1,0>1^0,-2");
}

// Text sent to the callback is not collected as well, so the end event of the stream element has
// no "=" part. The entity arrives already decoded.
TEST(XmlReaderText, CharacterDataToTheCallback)
{
    Reader r;
    r.feed("<root xmlns='urn:a'><stream>a&lt;b</stream></root>");
    r.finish();
    EXPECT_TRUE(r.outcome().ok);
    EXPECT_EQ(r.rec.streamed, "a<b");
    EXPECT_EQ(r.outcome().events, "<1<10>10^1,0>1^0,-2");
}

// After a handler returns 1 no further callback runs, neither for the rest of the same chunk nor
// for later ones: items 2 and 3 leave no event. When the handler set no message the error text is
// empty, so failure has to be read from xml_reader_ok and not from the text.
TEST(XmlReaderFailure, FailingHandlerStopsTheRead)
{
    struct Case {
        const char *message;
        const char *error;
    } const cases[] = {{"handler says no", "handler says no"}, {nullptr, ""}};
    for (const Case &c : cases) {
        Reader r;
        r.rec.fail_end_id = ITEM_A;
        r.rec.fail_message = c.message;
        r.feed("<root xmlns='urn:a'><item>1</item><item>2</item>");
        r.feed("<item>3</item><plain/></root>");
        r.finish();
        Outcome o = r.outcome();
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(o.events, "<1<2>2=1^1,0");
    }
}

// The "<<<" would be a parse error by itself, but a reader that has failed ignores what it is fed,
// so the first cause remains.
TEST(XmlReaderFailure, FirstFailureIsKept)
{
    Reader r;
    r.feed("<root xmlns='urn:a'><other/>");
    r.feed("<<<");
    r.finish();
    EXPECT_EQ(r.outcome().error, "Unknown XML element `other (in urn:a)'");
}

TEST(XmlReaderFailure, DocumentEndedTooSoon)
{
    struct Case {
        const char *doc;
        const char *error;
    } const cases[] = {
        {"<root xmlns='urn:a'><item>x</item>", "XML parse error at line 1: no element found"},
        {"", "XML parse error at line 1: no element found"},
        {"<?xml version='1.0'?>\n", "XML parse error at line 2: no element found"},
    };
    for (const Case &c : cases) {
        Reader r;
        r.feed(c.doc);
        EXPECT_TRUE(r.outcome().ok) << c.doc;
        r.finish();
        EXPECT_FALSE(r.outcome().ok) << c.doc;
        EXPECT_EQ(r.outcome().error, c.error) << c.doc;
    }
}

// The limits are inclusive: text of exactly XML_MAX_ELEMENT_TEXT bytes passes, and one byte more
// is refused.
TEST(XmlReaderLimits, ElementTextAndDocumentSize)
{
    const std::string text(XML_MAX_ELEMENT_TEXT, 'x');
    {
        Outcome o = read_whole("<root xmlns='urn:a'><item>" + text + "</item></root>");
        EXPECT_TRUE(o.ok) << o.error;
        // The frame of events plus the full text length must add up, which shows that nothing was
        // cut off.
        EXPECT_EQ(o.events.size(), std::string("<1<2>2=^1,0>1^0,-2").size() + text.size());
    }
    {
        Outcome o = read_whole("<root xmlns='urn:a'><item>" + text + "y</item></root>");
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.error, "XML element text too long in 'item' at line 1.");
    }
    {
        // The limit applies to the rebuilt copy, markup included. The text alone would fit, but
        // <b> and </b> bring the copy to 7 bytes above it.
        Outcome o = read_whole("<root xmlns='urn:a'><raw><b>" + text + "</b></raw></root>");
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.error, "XML element text too long in 'raw' at line 1.");
    }
    {
        // The size is refused before a byte of the chunk is looked at.
        Reader r;
        const std::string head = "<root xmlns='urn:a'>";
        r.feed(head);
        static const char some[1] = {' '};
        // Together with the head this makes XML_MAX_DOCUMENT + 1 bytes, one too many. The length
        // given is far larger than the one-byte array, so the size check has to come before any
        // read of the chunk; moved behind it, this call would read past the array.
        xml_reader_feed(r.get(), some, XML_MAX_DOCUMENT - head.size() + 1);
        EXPECT_FALSE(r.outcome().ok);
        EXPECT_EQ(r.outcome().error, "XML document too large (more than 268435456 bytes).");
    }
}

// Each level repeats the one below ten times, so the 15 bytes of l0 grow to 15 * 10^10, about 150
// GB, at l10. The entity is used once in an element that collects text and once directly in the
// root, which does not. The test asks for a failed read and a small record, not for a certain
// message.
TEST(XmlReaderHostile, EntityExpansionBomb)
{
    std::string doc = "<?xml version='1.0'?>\n<!DOCTYPE root [\n<!ENTITY l0 'lollollollollol'>\n";
    for (int i = 1; i <= 10; ++i) {
        doc += "<!ENTITY l" + std::to_string(i) + " '";
        for (int j = 0; j < 10; ++j)
            doc += "&l" + std::to_string(i - 1) + ";";
        doc += "'>\n";
    }
    doc += "]>\n";
    for (const char *body :
         {"<root xmlns='urn:a'><item>&l10;</item></root>", "<root xmlns='urn:a'>&l10;</root>"}) {
        Outcome o = read_whole(doc + body);
        EXPECT_FALSE(o.ok) << body;
        EXPECT_LT(o.events.size(), 2 * XML_MAX_ELEMENT_TEXT) << body;
    }
}

// A document may be refused or read with the entity left out, and both outcomes are accepted. What
// must not happen is that the file's content reaches the events; "root:" is how a line of that
// file commonly begins.
TEST(XmlReaderHostile, ExternalEntitiesAreNeverLoaded)
{
    const char *docs[] = {
        "<!DOCTYPE root [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>"
        "<root xmlns='urn:a'><item>[&x;]</item></root>",
        "<!DOCTYPE root [<!ENTITY % p SYSTEM 'file:///etc/passwd'> %p;]>"
        "<root xmlns='urn:a'><item>[]</item></root>",
        "<!DOCTYPE root SYSTEM 'file:///etc/passwd'><root xmlns='urn:a'><item>[]</item></root>",
    };
    for (const char *doc : docs) {
        Outcome o = read_whole(doc);
        if (o.ok) {
            EXPECT_EQ(o.events, "<1<2>2=[]^1,0>1^0,-2") << doc;
        }
        EXPECT_EQ(o.events.find("root:"), std::string::npos) << doc;
    }
}

// Null is accepted throughout: the free functions and the feed do nothing, the queries give 0 or
// an empty text, and the calls that have to report a failure return a code.
TEST(XmlReaderLifecycle, NullArgumentsAndFreeing)
{
    xml_reader_free(nullptr);
    text_buffer_free(nullptr);
    EXPECT_EQ(xml_reader_new(nullptr), KC_NO_RECORD);
    EXPECT_EQ(xml_reader_ok(nullptr), 0);
    EXPECT_STREQ(xml_reader_error_text(nullptr), "");
    xml_reader_feed(nullptr, "x", 1);
    EXPECT_EQ(xml_reader_add_handlers(nullptr, main_table, nullptr, nullptr, nullptr, nullptr),
              KC_NO_READER);

    // A reader freed in the middle of a document releases its open elements.
    xml_reader *r = nullptr;
    ASSERT_EQ(xml_reader_new(&r), KC_OK);
    EXPECT_EQ(xml_reader_ok(r), 1);
    EXPECT_STREQ(xml_reader_error_text(r), "");
    // Before any element is open, index 0 is the document root itself, so there is no parent yet.
    EXPECT_EQ(xml_reader_ancestor(r, 0)->id, XML_ID_ROOT);
    EXPECT_EQ(xml_reader_parent_id(r), XML_ID_NONE);
    ASSERT_EQ(xml_reader_add_handlers(r, main_table, nullptr, nullptr, nullptr, nullptr), KC_OK);
    // The chunk ends inside the item, leaving two elements open. Index 0 is the innermost one, so
    // the chain reads item, root, document root, and beyond it the id query answers XML_ID_NONE.
    const std::string part = "<root xmlns='urn:a' xmlns:b='urn:b'><b:item>open";
    xml_reader_feed(r, part.data(), part.size());
    EXPECT_EQ(xml_reader_ok(r), 1);
    EXPECT_EQ(xml_reader_ancestor_id(r, 0), ITEM_B);
    EXPECT_EQ(xml_reader_ancestor_id(r, 1), ROOT);
    EXPECT_EQ(xml_reader_ancestor_id(r, 2), XML_ID_ROOT);
    EXPECT_EQ(xml_reader_ancestor_id(r, 3), XML_ID_NONE);
    EXPECT_EQ(xml_reader_ancestor(r, -1), nullptr);
    xml_reader_free(r);
}

// What the wiping release hands on to free, block by block.
struct Released {
    // The figures add up over all releases since the last ObservedRelease was created.
    std::size_t blocks = 0;
    std::size_t largest = 0;
    bool all_zero = true;
};
// The observer is a bare function without a user pointer, so its results have to live in a global.
Released released;

// Reads the block while it is still allocated. One byte that is not zero turns all_zero false, and
// it stays false until the next reset.
void observe_release(const void *bytes, std::size_t size)
{
    const unsigned char *b = static_cast<const unsigned char *>(bytes);
    ++released.blocks;
    if (size > released.largest)
        released.largest = size;
    for (std::size_t i = 0; i < size; ++i)
        released.all_zero = released.all_zero && b[i] == 0;
}

// Clears the figures and installs the observer for the length of a scope, and takes it out again
// even when a test returns early. Do not nest two of these: the inner destructor would remove the
// observer for the outer one as well.
class ObservedRelease {
public:
    ObservedRelease()
    {
        released = Released();
        set_wiped_free_observer(observe_release);
    }
    ~ObservedRelease() { set_wiped_free_observer(nullptr); }
    ObservedRelease(const ObservedRelease &) = delete;
    ObservedRelease &operator=(const ObservedRelease &) = delete;
};

// Expat copies every chunk into its own buffer: a plain secret's base64
// stood in memory it freed.
TEST(XmlReaderMemory, ExpatReleasesItsMemoryWiped)
{
    ObservedRelease observe;
    const std::string doc =
        "<root xmlns='urn:a'><item>" + std::string(20000, 'S') + "</item></root>";
    {
        // The inner scope ends the Reader before the figures are checked, since part of Expat's
        // memory is released when the parser is freed. The observer is created first and so is
        // still in place then.
        Reader r;
        r.feed(doc);
        r.finish();
        EXPECT_TRUE(r.outcome().ok) << r.outcome().error;
    }
    EXPECT_GT(released.blocks, 1u);
    // The document is fed as one chunk, so a buffer holding all of it has to be among the released
    // blocks. Otherwise the wiped check would pass without having seen the secret.
    EXPECT_GE(released.largest, doc.size());
    EXPECT_TRUE(released.all_zero);
}

// Each resize moves the data to a new block and releases the old one wiped, even when shrinking.
// From 5 to 3 bytes gives one release of 5, growing to 4096 releases the 3-byte block, and
// wiped_free adds the third with 4096. Freeing null is not counted.
TEST(XmlReaderMemory, WipedBlocks)
{
    ObservedRelease observe;
    char *b = static_cast<char *>(wiped_realloc(nullptr, 5));
    std::memcpy(b, "abcde", 5);
    char *c = static_cast<char *>(wiped_realloc(b, 3));
    // The block holds bare bytes without a terminator, so the string is built with an explicit
    // length.
    EXPECT_EQ(std::string(c, 3), "abc");
    EXPECT_EQ(released.blocks, 1u);
    EXPECT_EQ(released.largest, 5u);
    char *d = static_cast<char *>(wiped_realloc(c, 4096));
    EXPECT_EQ(std::string(d, 3), "abc");
    wiped_free(d);
    wiped_free(nullptr);
    EXPECT_EQ(released.blocks, 3u);
    EXPECT_EQ(released.largest, 4096u);
    EXPECT_TRUE(released.all_zero);
}

// The array alternates names and values and ends with null. Unlike element names, attribute names
// compare exactly, and the first of two equal names wins.
TEST(XmlHelpers, AttributesAndDisplayNames)
{
    const char *attrs[] = {"Id", "k1", "id", "k2", "Id", "k3", nullptr};
    EXPECT_STREQ(xml_attr_find(attrs, "Id"), "k1");
    EXPECT_STREQ(xml_attr_find(attrs, "id"), "k2");
    EXPECT_EQ(xml_attr_find(attrs, "ID"), nullptr);
    EXPECT_EQ(xml_attr_find(nullptr, "Id"), nullptr);

    // The special ids decide the display name before the name field is looked at: root has no name
    // and is still "document root", while a null name under an ordinary id gives "unspecified".
    const xml_element_def wildcard = XML_ELEMENT_WILDCARD(0);
    const xml_element_def root = {"x", nullptr, XML_ID_ROOT, 0};
    const xml_element_def nameless = {"x", nullptr, 5, 0};
    const xml_element_def named = {"x", "Key", 5, 0};
    EXPECT_STREQ(xml_element_name(&wildcard), "unknown element");
    EXPECT_STREQ(xml_element_name(&root), "document root");
    EXPECT_STREQ(xml_element_name(&nameless), "unspecified");
    EXPECT_STREQ(xml_element_name(&named), "Key");
}

// dup_bytes returns a terminated copy that the caller frees with std::free, or null when there is
// nothing to copy: a null source, length 0, or an empty source even with length 1.
TEST(XmlHelpers, DupBytesAndDecimalText)
{
    struct DupCase {
        const char *src;
        std::size_t len;
        const char *expected;
    } const dups[] = {
        {"abcdef", 3, "abc"}, {"abc", 3, "abc"},     {"abc", 0, nullptr},
        {"", 1, nullptr},     {nullptr, 4, nullptr},
    };
    for (const DupCase &c : dups) {
        char *copy = dup_bytes(c.src, c.len);
        if (c.expected == nullptr)
            EXPECT_EQ(copy, nullptr);
        else
            EXPECT_STREQ(copy, c.expected);
        std::free(copy);
    }

    // Nothing but the ASCII digits 0 to 9 is accepted, so signs, blanks and the two UTF-8 bytes of
    // an Arabic digit are refused. Empty and null text are not decimal either.
    struct DecimalCase {
        const char *text;
        int expected;
    } const decimals[] = {
        {"0", 1},  {"0123456789", 1}, {"", 0},   {nullptr, 0}, {"-1", 0},
        {"+1", 0}, {" 1", 0},         {"1 ", 0}, {"1a", 0},    {"\xD9\xA1", 0},
    };
    for (const DecimalCase &c : decimals)
        EXPECT_EQ(is_decimal_text(c.text), c.expected) << (c.text ? c.text : "(null)");
}

} // namespace
