#include "container_export/generator_common.h"

#include "algorithms/hex.h"
#include "algorithms/secure_memory.h"
#include "container_export/output_protection.h"
#include "container_import/import_api.h"
#include "container_import/kc_base64.h"
#include "container_import/key_files.h"
#include "container_import/key_protection.h"
#include "container_import/text_compare.h"
#include "utlib/files.h"
#include "utlib/private_file.h"
#include "utlib/strings.h"
#include "utlib/wiped_strings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum { GENERATED_MAC_KEY_LEN = 20 };

// The index is the type number, so the order of the rows is part of the interface: type 7 gives
// PROTECT_PASSWORD with CIPHER_AES128_CBC.
const generator_protection protection_types[] = {
    {PROTECT_NONE, CIPHER_NONE},
    {PROTECT_PSK, CIPHER_TRIPLEDES_CBC},
    {PROTECT_PSK, CIPHER_AES128_CBC},
    {PROTECT_PSK, CIPHER_AES192_CBC},
    {PROTECT_PSK, CIPHER_AES256_CBC},
    {PROTECT_PUBLIC_KEY, CIPHER_RSA_1_5},
    {PROTECT_PASSWORD, CIPHER_TRIPLEDES_CBC},
    {PROTECT_PASSWORD, CIPHER_AES128_CBC},
    {PROTECT_PASSWORD, CIPHER_AES192_CBC},
    {PROTECT_PASSWORD, CIPHER_AES256_CBC},
};

bool regular_file(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whether the container at path opens with the key or password file at
// key_path: the import reads every token of it, and there is at least one
// (as init_pskc asks).
bool opens_with(const std::string &path, const std::string &key_path)
{
    pskc_record_list records;
    const int rc =
        import_key_file(path.c_str(), key_path.c_str(), nullptr, &records, 0, 0xFFFFFFFFu);
    const bool opened = rc == KC_OK && !records.empty();
    clear_pskc_record_list(&records);
    return opened;
}

bool digits_between(const std::string &s, std::size_t min, std::size_t max)
{
    return s.size() >= min && s.size() <= max && is_digits(s, false);
}

} // namespace

bool find_generator_protection(unsigned type, generator_protection *out)
{
    if (type >= sizeof protection_types / sizeof protection_types[0])
        return false;
    *out = protection_types[type];
    return true;
}

int check_pskc_version(const char *text)
{
    const std::string version = text != nullptr ? text : "";
    // The length is taken from the raw text, so dropped empty pieces still count: "1....00" has
    // seven characters and fails although its two pieces would pass.
    if (version.size() < 3 || version.size() > 6)
        return -1;
    const std::vector<std::string> pieces = split_string(version, ".");
    if (pieces.size() != 2 || !digits_between(pieces[0], 1, 2) || !digits_between(pieces[1], 1, 3))
        return -1;
    return 0;
}

std::string key_file_name(const char *container_path)
{
    const std::string name = base_name(container_path != nullptr ? container_path : "");
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return name + "_KEY.bin";
    // Reached when the last dot is also the first character: ".xml" gets the fixed name, while
    // ".a.xml" becomes ".a_KEY.bin".
    if (dot == 0)
        return "VELTRAX_OTP_KC_KEY.bin";
    return name.substr(0, dot) + "_KEY.bin";
}

std::string protection_key_name(int mode, const char *container_path, const char *key_path)
{
    if (mode != PROTECT_PSK && mode != PROTECT_PASSWORD)
        return std::string();
    return present(key_path) ? base_name(key_path) : key_file_name(container_path);
}

bool plain_secret::from_hex(const char *text)
{
    // Earlier bytes go first, and the digits are all checked before a byte is stored, so a false
    // return leaves the object empty.
    clear();
    const std::size_t digits = text != nullptr ? std::strlen(text) : 0;
    if (digits == 0 || digits / 2 >= static_cast<std::size_t>(INT_MAX))
        return false;
    for (std::size_t i = 0; i < digits; ++i) {
        if (std::isxdigit(static_cast<unsigned char>(text[i])) == 0)
            return false;
    }
    // For "abc" this makes (3 + 1) / 2 = 2 bytes with pairs = 1; the left-over digit is then read
    // as "0c" into index 1.
    bytes_.resize((digits + 1) / 2);
    uint32_t pairs = static_cast<uint32_t>(digits / 2);
    hex_to_bin(text, static_cast<uint32_t>(digits), bytes_.data(), &pairs);
    if (digits % 2 != 0) {
        const char last[2] = {'0', text[digits - 1]};
        uint32_t one = 1;
        hex_to_bin(last, sizeof last, bytes_.data() + pairs, &one);
    }
    return true;
}

void plain_secret::clear()
{
    // Wiping has to come before clear(), which drops the size but leaves the old bytes in the
    // buffer.
    secure_wipe(bytes_.data(), bytes_.size());
    bytes_.clear();
}

generation_output::generation_output(const char *container_path)
    : container_path_(container_path != nullptr ? container_path : ""),
      container_stage_(private_temporary_name(container_path_))
{
}

generation_output::~generation_output()
{
    if (!placed_) {
        unlink(container_stage_.c_str());
        if (!key_stage_.empty())
            unlink(key_stage_.c_str());
    }
    if (!aside_.empty())
        unlink(aside_.c_str());
}

const std::string &generation_output::stage_key_file(const std::string &place)
{
    key_place_ = place;
    key_stage_ = private_temporary_name(place);
    return key_stage_;
}

int generation_output::claim_key_place()
{
    struct stat info;
    if (lstat(key_place_.c_str(), &info) != 0)
        return errno == ENOENT ? KC_OK : KC_KEY_PLACE_TAKEN;
    // The file there is the key of the container being rewritten when that
    // container opens with it and not with the new key; a container that
    // opens with any key needs none, and the file may be another's. Only
    // regular files are read, so that no pipe or device is waited on.
    if (!regular_file(key_place_) || !regular_file(container_path_) ||
        !opens_with(container_path_, key_place_) || opens_with(container_path_, key_stage_))
        return KC_KEY_PLACE_TAKEN;
    // Kept until the container stands, to be put back should it not. A file
    // that cannot be linked (on a file system without links) is replaced as
    // it would be without this.
    link_aside(key_place_, aside_);
    return KC_OK;
}

int generation_output::place(const write_failure_codes &container_codes)
{
    // Both files are whole already. The key goes first: a container never
    // stands without the key that opens it, and a first generation shows
    // nothing or the whole pair. Only between these two renames does a
    // regeneration leave the old container beside the new key (the old key
    // still linked aside, the new container staged).
    if (!key_stage_.empty()) {
        if (rename(key_stage_.c_str(), key_place_.c_str()) != 0)
            return KC_KEY_FILE_OPEN;
        key_stage_.clear();
    }
    if (rename(container_stage_.c_str(), container_path_.c_str()) != 0) {
        const int err = errno;
        put_back_key();
        return write_failure_code(err, container_codes);
    }
    placed_ = true;
    return KC_OK;
}

void generation_output::put_back_key()
{
    if (key_place_.empty() || !key_stage_.empty())
        return;
    // What lay at the place comes back in one step; should that fail, it
    // stays under its second name rather than being lost.
    if (aside_.empty() || rename(aside_.c_str(), key_place_.c_str()) != 0)
        unlink(key_place_.c_str());
    aside_.clear();
}

int write_failure_code(int err, const write_failure_codes &codes)
{
    return err == ENOSPC || err == EDQUOT || err == EFBIG || err == EIO ? codes.no_room
                                                                        : codes.other;
}

char *format_iso8601_utc(std::time_t seconds, char *buf)
{
    struct tm t {};
    buf[0] = '\0';
    // tm_year counts from 1900. The year check keeps the text at exactly 20 characters, which the
    // fixed-size copy below relies on; time 0 gives "1970-01-01T00:00:00Z".
    if (gmtime_r(&seconds, &t) == nullptr || t.tm_year + 1900 < 0 || t.tm_year + 1900 > 9999)
        return buf;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    std::memcpy(buf, text, ISO8601_UTC_SIZE);
    buf[ISO8601_UTC_SIZE - 1] = '\0';
    return buf;
}

int setup_mac_key(key_container *kc, int rfc6030)
{
    if (kc == nullptr)
        return KC_NO_RECORD;
    return set_value_mac_key(&kc->protection, rfc6030, &kc->mac_key_cipher_text);
}

int set_value_mac_key(kc_protection *p, int generate, char **cipher_text)
{
    if (p->mode != PROTECT_PSK && p->mode != PROTECT_PASSWORD)
        return KC_NO_MAC_KEY;
    if (generate != 0) {
        char *made = nullptr;
        p->mac_key_len = GENERATED_MAC_KEY_LEN;
        const int rc = kc_generate_mac_key(p, p->mac_key, &p->mac_key_len, &made);
        if (rc != KC_OK)
            return rc;
        std::free(*cipher_text);
        *cipher_text = made;
        return KC_OK;
    }
    const int key_len = cipher_key_length(p->cipher);
    if (key_len <= 0)
        return KC_CIPHER_UNSUITED;
    std::memcpy(p->mac_key, p->key, static_cast<std::size_t>(key_len));
    p->mac_key_len = static_cast<uint32_t>(key_len);
    return KC_OK;
}

int set_up_protection(kc_protection *p, char **mac_key_cipher_text, const char *container_path,
                      const char *key_path, const std::string &key_name, int generate,
                      generation_output *output)
{
    switch (p->mode) {
    case PROTECT_NONE: return KC_OK;
    case PROTECT_PUBLIC_KEY: return kc_load_certificate(key_path, CIPHER_RSA_1_5, p);
    case PROTECT_PSK:
    case PROTECT_PASSWORD: break;
    default: return KC_MODE_UNSUPPORTED;
    }
    const bool psk = p->mode == PROTECT_PSK;
    const char *name = key_name.c_str();
    int rc;
    if (present(key_path)) {
        rc = psk ? kc_read_psk_file(key_path, p->cipher, name, p)
                 : kc_protect_pbkdf2(key_path, p->cipher, name, nullptr, p);
    } else {
        const std::string &file = output->stage_key_file(kc_key_file_place(container_path, name));
        rc = psk ? kc_generate_psk_file(name, p->cipher, p, file.c_str())
                 : kc_generate_pbe(name, p->cipher, p, file.c_str());
        if (rc == KC_OK)
            rc = output->claim_key_place();
    }
    return rc != KC_OK ? rc : set_value_mac_key(p, generate, mac_key_cipher_text);
}

int protect_secret_text(kc_protection *p, const plain_secret &secret, bool mac_over_cipher,
                        char **text, char **mac)
{
    switch (p->mode) {
    case PROTECT_NONE:
        *text = base64_encode_lines(secret.data(), secret.len());
        return *text != nullptr ? KC_OK : KC_BASE64_ENCODE;
    case PROTECT_PUBLIC_KEY: return kc_rsa_encrypt_b64(p, secret.data(), secret.len(), text);
    case PROTECT_PSK:
    case PROTECT_PASSWORD: break;
    default: return KC_MODE_UNSUPPORTED;
    }
    int rc = kc_encrypt_value(p, secret.data(), secret.len(), text);
    if (rc != KC_OK)
        return rc;
    const int key_len = static_cast<int>(p->mac_key_len);
    if (!mac_over_cipher)
        return value_mac_compute(MAC_HMAC_SHA1, p->mac_key, key_len, secret.data(), secret.len(),
                                 mac);
    unsigned char *cipher = nullptr;
    uint32_t cipher_len = 0;
    rc = kc_decode_cipher_text(*text, std::strlen(*text), &cipher, &cipher_len);
    if (rc != KC_OK)
        return rc;
    rc = value_mac_compute(MAC_HMAC_SHA1, p->mac_key, key_len, cipher, static_cast<int>(cipher_len),
                           mac);
    std::free(cipher);
    return rc;
}

int write_container_text(const char *path, std::string &text, std::size_t max_size,
                         const write_failure_codes &codes)
{
    string_wiper wiper(text);
    // What the import could not read back is never written.
    if (text.size() > max_size)
        return KC_DOCUMENT_TOO_LARGE;
    if (write_private_file(path, text, 0600))
        return KC_OK;
    return write_failure_code(errno, codes);
}

int write_rendered_container(utlib::Vedov &engine, const char *path, std::size_t max_size)
{
    std::string text = engine.output_string();
    return write_container_text(path, text, max_size, TEMPLATE_WRITE_FAILURES);
}
