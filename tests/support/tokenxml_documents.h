// Reading tokenxml documents in tests: a text written to a file of its own
// and read through the reader and the conversion to import records.
#ifndef VARNOK_TESTS_TOKENXML_DOCUMENTS_H
#define VARNOK_TESTS_TOKENXML_DOCUMENTS_H

#include "container_import/import_records.h"
#include "container_import/tokenxml_import.h"
#include "container_import/tokenxml_reader.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// A directory of its own for the test's files, removed with its files.
class scratch_dir {
public:
    scratch_dir()
    {
        char name[] = "/tmp/tokenxml-test-XXXXXX";
        const char *made = mkdtemp(name);
        path_ = made != nullptr ? made : "";
    }
    ~scratch_dir()
    {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    scratch_dir(const scratch_dir &) = delete;
    scratch_dir &operator=(const scratch_dir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    std::string write(const std::string &name, const std::string &bytes) const
    {
        std::ofstream out(file(name), std::ios::binary);
        out << bytes;
        return file(name);
    }

private:
    std::string path_;
};

// The outcome of one read: the reader's code, the failing token's code, and
// the records of the imported tokens (converted only after a successful
// read).
struct tokenxml_read {
    int code = -1;
    int32_t import_error = 0;
    pskc_record_list *records = new_record_list();

    tokenxml_read() = default;
    tokenxml_read(const tokenxml_read &) = delete;
    tokenxml_read &operator=(const tokenxml_read &) = delete;
    ~tokenxml_read() { free_pskc_record_list(&records); }

    std::size_t size() const { return records->size(); }
    const pskc_record &operator[](std::size_t i) const { return *(*records)[i]; }
};

inline void read_tokenxml(tokenxml_read &out, const std::string &path,
                          const char *key_path = nullptr, const char *key_secret = nullptr,
                          uint32_t start = 0, uint32_t count = 0xFFFFFFFFu)
{
    tokenxml_token_list *tokens = new_tokenxml_token_list();
    out.code = read_tokenxml_file(path.c_str(), key_path, key_secret, tokens, start, count,
                                  &out.import_error);
    if (out.code == 0)
        tokens_to_pskc_records(tokens, out.records);
    free_tokenxml_token_list(&tokens);
}

// A container around the given protection and token elements.
inline std::string tokenxml_document(const std::string &body)
{
    return "<?xml version=\"1.0\"?>\n<tokenxml version=\"1.0\">\n" + body + "</tokenxml>\n";
}

#endif
