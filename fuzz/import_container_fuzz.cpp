// Any bytes as a key-container file, imported under each kind of key
// material: none (the container names its key file, which lies beside it),
// a pre-shared key file, a password file and an RSA private key. Both PSKC
// dialects and tokenxml are tried on every input; every record of an
// accepted container is converted. Nothing may crash, leak or read out of
// bounds, and a refused import must leave no handle.
#include "varnok.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

void write_file(const std::string &path, const void *data, std::size_t size)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    require(f != nullptr);
    require(size == 0 || std::fwrite(data, 1, size, f) == size);
    require(std::fclose(f) == 0);
}

struct scratch {
    std::string dir, container, psk, password, rsa_key;

    scratch()
    {
        char tmpl[] = "/tmp/varnok-import-fuzz-XXXXXX";
        require(mkdtemp(tmpl) != nullptr);
        dir = tmpl;
        container = dir + "/container.xml";
        // The names RFC 6030 figures 6 and 7 give their key and password;
        // the key starts with figure 6's and is long enough for every cipher.
        psk = dir + "/Pre-shared-key";
        password = dir + "/My Password 1";
        const unsigned char key[32] = {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56,
                                       0x78, 0x90, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12,
                                       0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                       0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
        write_file(psk, key, sizeof key);
        write_file(password, "qwerty", 6);
        rsa_key = std::string(VARNOK_TESTDATA_DIR) + "/keys/rsa-key.pem";
    }
    ~scratch()
    {
        for (const std::string *p : {&container, &psk, &password})
            std::remove(p->c_str());
        rmdir(dir.c_str());
    }
};

const scratch &files()
{
    static const scratch s;
    return s;
}

void import_once(const char *key_path)
{
    void *handle = nullptr;
    unsigned count = 0;
    const int rc = init_pskc(files().container.c_str(), key_path, nullptr, &handle, &count);
    if (rc != 0) {
        require(rc == VARNOK_E_IMPORT && handle == nullptr);
        return;
    }
    require(handle != nullptr && count > 0);
    pdata rec;
    for (unsigned i = 0; i < count; i++) {
        const int r = read_pskc_rec(handle, &rec, i);
        require(r == 0 || r == VARNOK_E_UNSUPPORTED);
        if (r == 0) {
            pdata back{};
            for (std::size_t j = 0; j < sizeof back.text_area; j++)
                back.text_area[j] = rec.text_area[j];
            require(decode_pdata(&back) == 0);
        }
    }
    require(read_pskc_rec(handle, &rec, count) == VARNOK_E_IMPORT_INDEX);
    require(uninit_pskc(handle) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const scratch &s = files();
    write_file(s.container, data, size);
    import_once(nullptr);
    import_once(s.psk.c_str());
    import_once(s.password.c_str());
    import_once(s.rsa_key.c_str());
    return 0;
}
