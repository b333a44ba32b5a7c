#include "container_export/pskc_template.h"

#include "container_export/generator_common.h"
#include "container_export/pskc_writer.h"
#include "container_export/xml_escape.h"
#include "container_import/kc_words.h"
#include "container_import/result_codes.h"
#include "container_import/text_compare.h"
#include "utlib/vedov.h"
#include "utlib/wiped_strings.h"

#include <iterator>
#include <string>
#include <vector>

// A macro rather than a constant, so that the preprocessor can join it to the neighbouring string
// literals of the template.
#define PKCS5_PBKDF2 PKCS5_NAMESPACE "pbkdf2"

// Lines of the RFC 6030 form; blanks and line breaks are part of the output.
// A device's Model, the key's Suite (which names the hash of HOTP and TOTP)
// and the Policy dates appear only when they have a value.
const char pskc_template_text[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<KeyContainer Version=\"([$kc_ver])\" "
    "([#IF $otp_kc_protect_t==0])xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc\">"
    "([#ELSIF  OR($otp_kc_protect_t==1, $otp_kc_protect_t==3)])\n"
    "  xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc\"\n"
    "  xmlns:ds=\"" XMLDSIG_NAMESPACE "\"\n"
    "  xmlns:xenc=\"" XMLENC_NAMESPACE "\">([#ELSIF $otp_kc_protect_t==2])\n"
    "  xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc\"\n"
    "  xmlns:xenc11=\"" XMLENC11_NAMESPACE "\"\n"
    "  xmlns:xenc=\"" XMLENC_NAMESPACE "\"\n"
    "  xmlns:pkcs5=\"" PKCS5_NAMESPACE "\">\n"
    "([#ENDIF])([#IF $otp_kc_protect_t==1])\n"
    "    <EncryptionKey>\n"
    "        <ds:KeyName>([$keyname])</ds:KeyName>\n"
    "    </EncryptionKey>\n"
    "    <MACMethod Algorithm=\"([$mac_uri])\">\n"
    "        <MACKey>\n"
    "        <xenc:EncryptionMethod Algorithm=\"([$enc_uri])\"/>\n"
    "        <xenc:CipherData>\n"
    "          <xenc:CipherValue>([$mack_cipher_value])</xenc:CipherValue>\n"
    "        </xenc:CipherData>\n"
    "        </MACKey>\n"
    "    </MACMethod>([#ELSIF $otp_kc_protect_t==2])\n"
    "    <EncryptionKey>\n"
    "        <xenc11:DerivedKey>\n"
    "            <xenc11:KeyDerivationMethod Algorithm= \"" PKCS5_PBKDF2 "\">\n"
    "                <pkcs5:PBKDF2-params>\n"
    "                  <pkcs5:Salt>\n"
    "                    <pkcs5:Specified>([$pbe_salt])</pkcs5:Specified>\n"
    "                  </pkcs5:Salt>\n"
    "                  <pkcs5:IterationCount>([$pbe_it])</pkcs5:IterationCount>\n"
    "                  <pkcs5:KeyLength>([$pbe_key_len])</pkcs5:KeyLength>\n"
    "                  <pkcs5:PRF/>\n"
    "                </pkcs5:PBKDF2-params>\n"
    "            </xenc11:KeyDerivationMethod>\n"
    "            <xenc11:MasterKeyName>([$keyname])</xenc11:MasterKeyName>\n"
    "        </xenc11:DerivedKey>\n"
    "    </EncryptionKey>\n"
    "    <MACMethod Algorithm=\"([$mac_uri])\">\n"
    "        <MACKey>\n"
    "        <xenc:EncryptionMethod Algorithm=\"([$enc_uri])\"/>\n"
    "        <xenc:CipherData>\n"
    "          <xenc:CipherValue>([$mack_cipher_value])</xenc:CipherValue>\n"
    "        </xenc:CipherData>\n"
    "        </MACKey>\n"
    "    </MACMethod>([#ELSIF $otp_kc_protect_t==3])\n"
    "    <EncryptionKey>\n"
    "        <ds:X509Data>\n"
    "            <ds:X509Certificate>([$x509_cert])</ds:X509Certificate>\n"
    "        </ds:X509Data>\n"
    "    </EncryptionKey>([#ENDIF])\n"
    "([#FOR $key_pack_list])    <KeyPackage>\n"
    "        <DeviceInfo>\n"
    "             <Manufacturer>([.$manufacturer])</Manufacturer>\n"
    "             <SerialNo>([.$sn])</SerialNo>\n"
    "([#IF .$model!=%BLANK])             <Model>([.$model])</Model>\n"
    "([#ENDIF])        </DeviceInfo>\n"
    "([#IF .$otpalg==1])        "
    "<Key Id=\"([.$sn])\" Algorithm=\"urn:ietf:params:xml:ns:keyprov:pskc:hotp\">"
    "([#ELSIF .$otpalg==2])           "
    "<Key Id=\"([.$sn])\" Algorithm=\"urn:ietf:params:xml:ns:keyprov:pskc:totp\">"
    "([#ELSE])        <Key Id=\"([.$sn])\" Error: Invalid OTP Algorithm ID ([.$otpalg])>"
    "([#ENDIF])\n"
    "            <AlgorithmParameters>\n"
    "([#IF .$suite!=%BLANK])                <Suite>([.$suite])</Suite>\n"
    "([#ENDIF])                <ResponseFormat Length=\"([.$otplen])\" Encoding=\"DECIMAL\"/>\n"
    "            </AlgorithmParameters>\n"
    "            <Data>\n"
    "            <Secret>\n"
    "([#IF $otp_kc_protect_t==0])                <PlainValue>([.$tk_key])</PlainValue>\n"
    "([#ELSIF OR($otp_kc_protect_t==1, $otp_kc_protect_t==2)])                <EncryptedValue>\n"
    "                    <xenc:EncryptionMethod Algorithm=\"([$enc_uri])\"/>\n"
    "                    <xenc:CipherData>\n"
    "                        <xenc:CipherValue>([.$tk_key])</xenc:CipherValue>\n"
    "                    </xenc:CipherData>\n"
    "                </EncryptedValue>\n"
    "                <ValueMAC>([.$tk_mac])</ValueMAC>\n"
    "([#ELSIF $otp_kc_protect_t==3])                <EncryptedValue>\n"
    "                    <xenc:EncryptionMethod Algorithm=\"([$enc_uri])\"/>\n"
    "                    <xenc:CipherData>\n"
    "                        <xenc:CipherValue>([.$tk_key])</xenc:CipherValue>\n"
    "                    </xenc:CipherData>\n"
    "                </EncryptedValue>\n"
    "([#ENDIF])            </Secret>\n"
    "([#IF .$otpalg==1])            <Counter>\n"
    "                <PlainValue>([.$tk_counter])</PlainValue>\n"
    "            </Counter>\n"
    "([#ELSIF .$otpalg==2])            <Time>\n"
    "                <PlainValue>([.$tk_t0])</PlainValue>\n"
    "            </Time>\n"
    "            <TimeInterval>\n"
    "                <PlainValue>([.$tk_x])</PlainValue>\n"
    "            </TimeInterval>\n"
    "([#ENDIF])            </Data>\n"
    "([#IF OR(.$tk_birth!=%BLANK, .$tk_death!=%BLANK)])            <Policy>\n"
    "([#IF .$tk_birth!=%BLANK])                <StartDate>([.$tk_birth])</StartDate>\n"
    "([#ENDIF])([#IF .$tk_death!=%BLANK])                <ExpiryDate>([.$tk_death])</ExpiryDate>\n"
    "([#ENDIF])            </Policy>\n"
    "([#ENDIF])        </Key>\n"
    "    </KeyPackage>\n"
    "([#ENDFOR])</KeyContainer>";

namespace {

// Must equal the list name in the template's #FOR, or the rows would not reach the loop.
constexpr char TABLE[] = "key_pack_list";

// The text of one slot, still owned by the item. NULL stands for a missing item, an empty slot and
// a slot without text alike, so callers test the result with present.
const char *slot_text(const data_item *item, int slot)
{
    if (item == nullptr || item->values[slot] == nullptr)
        return nullptr;
    return item->values[slot]->value;
}

// Only the first Data block of a list is used for the document; NULL for a missing or empty list.
const data_item *first_item(const data_list *list)
{
    return list != nullptr && !list->empty() ? list->front() : nullptr;
}

// Sets the values that stand outside the key packages. Those used by a single protection mode are
// set only under that mode, matching the template's branches. Texts from the container pass
// through the escaper; numbers and algorithm URIs go in as they are.
void set_variables(utlib::Vedov &v, const key_container *kc, xml_escaper &esc)
{
    const kc_protection &p = kc->protection;
    v.set_var("kc_ver", esc(kc->version));
    // The template compares this number with 0 to 3 to choose the namespaces and the EncryptionKey
    // block, so the values of the mode constants are tied to its text: 1 is the pre-shared key, 2
    // the password, 3 the certificate.
    v.set_var("otp_kc_protect_t", std::to_string(p.mode));
    if (p.mode == PROTECT_PSK || p.mode == PROTECT_PASSWORD) {
        v.set_var("keyname", esc(p.key_name));
        v.set_var("mac_uri", XMLDSIG_HMAC_SHA1);
        v.set_var("mack_cipher_value", esc(kc->mac_key_cipher_text));
    }
    // Needed under mode 3 as well, where each encrypted secret names its method although there is
    // no MACMethod block.
    if (p.mode != PROTECT_NONE)
        v.set_var("enc_uri", enc_method_uri(p.cipher));
    if (p.mode == PROTECT_PASSWORD) {
        v.set_var("pbe_salt", esc(p.salt));
        v.set_var("pbe_it", std::to_string(p.iterations));
        v.set_var("pbe_key_len", std::to_string(cipher_key_length(p.cipher)));
    }
    if (p.mode == PROTECT_PUBLIC_KEY)
        v.set_var("x509_cert", esc(p.certificate));
}

void add_key_package(utlib::Vedov &v, const key_container *kc, const pskc_device *device,
                     const pskc_key *key, xml_escaper &esc)
{
    const data_item *own = first_item(key->data);
    // Counter and times come from the profile's first Data block when it has
    // one, and then from nowhere else.
    const key_properties *kp = find_key_properties(kc->key_properties, key->key_properties);
    const data_item *params =
        kp != nullptr && first_item(kp->data) != nullptr ? first_item(kp->data) : own;
    const char *secret = slot_text(own, DV_SECRET);
    const char *mac = present(secret) ? own->values[DV_SECRET]->value_mac : nullptr;
    const char *counter = slot_text(params, DV_COUNTER);
    const char *t0 = slot_text(params, DV_TIME);
    const char *interval = slot_text(params, DV_TIME_INTERVAL);
    const char *sn = present(device->serial_no) ? device->serial_no : key->id;

    std::string cells[] = {
        esc(present(device->manufacturer) ? device->manufacturer : KC_MAKER_NAME),
        esc(sn, true),
        std::to_string(key->algorithm_kind),
        std::to_string(key->usage.response.length),
        esc(secret),
        esc(mac),
        esc(present(counter) ? counter : "0"),
        esc(present(t0) ? t0 : "0"),
        esc(present(interval) ? interval : "60"),
        esc(key->start_date),
        esc(key->expiry_date),
        esc(device->model),
        esc(key->cr_suite),
    };
    std::vector<std::string> row(std::make_move_iterator(std::begin(cells)),
                                 std::make_move_iterator(std::end(cells)));
    v.set_row(TABLE, row);
    // The secret's text (plain base64 under mode 0) and its MAC, and what
    // the moves left of short texts.
    for (std::string &cell : row)
        wipe_string(cell);
    for (std::string &cell : cells)
        wipe_string(cell);
}

} // namespace

bool pskc_template_carries(uint32_t kind)
{
    return kind == ALG_HOTP || kind == ALG_TOTP;
}

int write_pskc_template(key_container *kc, const char *path, std::size_t max_size)
{
    if (kc == nullptr)
        return KC_NO_RECORD;
    if (!present(path))
        return KC_NO_PATH;
    if (kc->version[0] == '\0')
        set_container_version(kc, "1.0");
    else if (check_pskc_version(kc->version) != 0)
        return KC_VERSION_UNWRITABLE;
    const int mode = kc->protection.mode;
    // The template has a start tag for modes 0 to 3 only.
    if (mode != PROTECT_NONE && mode != PROTECT_PSK && mode != PROTECT_PASSWORD &&
        mode != PROTECT_PUBLIC_KEY)
        return KC_MODE_UNSUPPORTED;
    if (kc->mac_algorithm > MAC_HMAC_SHA1)
        return KC_BAD_MAC_ALGORITHM;
    if (mode == PROTECT_PSK || mode == PROTECT_PASSWORD)
        kc->mac_algorithm = MAC_HMAC_SHA1;

    utlib::Vedov v;
    v.templet(pskc_template_text);
    xml_escaper esc;
    set_variables(v, kc, esc);
    v.table(TABLE, "manufacturer", "sn", "otpalg", "otplen", "tk_key", "tk_mac", "tk_counter",
            "tk_t0", "tk_x", "tk_birth", "tk_death", "model", "suite", nullptr);
    if (kc->devices != nullptr)
        for (const pskc_device *device : *kc->devices) {
            if (device == nullptr || device->keys == nullptr || device->keys->empty())
                continue;
            const pskc_key *key = device->keys->front();
            if (key == nullptr || !pskc_template_carries(key->algorithm_kind))
                continue;
            add_key_package(v, kc, device, key, esc);
        }
    if (!esc.ok())
        return KC_TEXT_UNWRITABLE;
    return write_rendered_container(v, path, max_size);
}
