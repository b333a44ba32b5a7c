// Key and password files: which bytes pass as a PEM text, where a file
// beside a container lives, and which names from a document may choose one.
#include "container_import/key_files.h"
#include "container_import/result_codes.h"

#include "kc_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

TEST(KeyFiles, PrintableText)
{
    struct Case {
        std::string bytes;
        int printable;
    };
    const Case cases[] = {
        {"-----BEGIN PRIVATE KEY-----\r\n\tMIIE", 1},
        {" ~", 1},
        {std::string("\x30\x82\x04\xa4", 4), 0},
        {std::string("abc\0def", 7), 0},
        {"abc\x7f", 0},
        {"abc\x1f", 0},
        {"caf\xc3\xa9", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(is_printable_text(c.bytes.data(), static_cast<int>(c.bytes.size())), c.printable)
            << c.bytes;
}

TEST(KeyFiles, PlaceBesideTheContainer)
{
    struct Case {
        const char *container, *name, *place;
    };
    const Case cases[] = {
        {"/srv/tokens/batch.xml", "k.bin", "/srv/tokens/k.bin"},
        {"rel/dir/batch.xml", "k.bin", "rel/dir/k.bin"},
        {"/batch.xml", "k.bin", "/k.bin"},
        // no separator: the working directory, never the root
        {"batch.xml", "k.bin", "k.bin"},
        {"", "k.bin", "k.bin"},
        {nullptr, "k.bin", "k.bin"},
        {"dir\\batch.xml", "k.bin", "dir\\k.bin"},
        {"a\\b/batch.xml", "k.bin", "a\\b/k.bin"},
        {"/srv/tokens/", "k.bin", "/srv/tokens/k.bin"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kc_key_file_place(c.container, c.name), c.place)
            << (c.container ? c.container : "NULL");
}

TEST(KeyFiles, NamesFromADocument)
{
    ScratchDir dir;
    dir.write("Pre-shared-key", "0123456789abcdef");
    dir.write("My Password 1", "qwerty");
    dir.write("..x", "x");
    ASSERT_EQ(mkdir(dir.path("keys").c_str(), 0700), 0);
    const std::string container = dir.path("batch.pskcxml");
    struct Case {
        const char *name;
        int rc;
    };
    const Case cases[] = {
        {"Pre-shared-key", KC_OK},
        {"My Password 1", KC_OK},
        {"..x", KC_OK},
        {"../x", KC_KEY_FILE_UNNAMED},
        {"/etc/passwd", KC_KEY_FILE_UNNAMED},
        {"a/b", KC_KEY_FILE_UNNAMED},
        {"keys\\Pre-shared-key", KC_KEY_FILE_UNNAMED},
        {".", KC_KEY_FILE_UNNAMED},
        {"..", KC_KEY_FILE_UNNAMED},
        {"", KC_KEY_FILE_UNNAMED},
        {nullptr, KC_KEY_FILE_UNNAMED},
        {"keys", KC_KEY_FILE_UNNAMED},    // a directory
        {"missing", KC_KEY_FILE_UNNAMED}, // nothing there
    };
    for (const Case &c : cases) {
        std::string path = "untouched";
        EXPECT_EQ(kc_document_key_file(container.c_str(), c.name, &path), c.rc)
            << (c.name ? c.name : "NULL");
        EXPECT_EQ(path, c.rc == KC_OK ? dir.path(c.name) : "untouched");
    }
}

} // namespace
