#include "container_export/generator_common.h"

#include "container_export/output_protection.h"
#include "utlib/files.h"
#include "utlib/strings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

enum { RFC6030_MAC_KEY_LEN = 20 };

bool digits_between(const std::string &s, std::size_t min, std::size_t max)
{
    return s.size() >= min && s.size() <= max && is_digits(s, false);
}

} // namespace

int check_pskc_version(const char *text)
{
    const std::string version = text != nullptr ? text : "";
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
    if (dot == 0)
        return "VELTRAX_OTP_KC_KEY.bin";
    return name.substr(0, dot) + "_KEY.bin";
}

char *format_iso8601_utc(std::time_t seconds, char *buf)
{
    struct tm t {};
    buf[0] = '\0';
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
    kc_protection *p = &kc->protection;
    if (p->mode != PROTECT_PSK && p->mode != PROTECT_PASSWORD)
        return KC_MAC_MISMATCH;
    if (rfc6030 != 0) {
        char *cipher_text = nullptr;
        p->mac_key_len = RFC6030_MAC_KEY_LEN;
        const int rc = kc_generate_mac_key(p, p->mac_key, &p->mac_key_len, &cipher_text);
        if (rc != KC_OK)
            return rc;
        std::free(kc->mac_key_cipher_text);
        kc->mac_key_cipher_text = cipher_text;
        return KC_OK;
    }
    const int key_len = cipher_key_length(p->cipher);
    if (key_len <= 0)
        return KC_CIPHER_UNSUITED;
    std::memcpy(p->mac_key, p->key, static_cast<std::size_t>(key_len));
    p->mac_key_len = static_cast<uint32_t>(key_len);
    return KC_OK;
}
