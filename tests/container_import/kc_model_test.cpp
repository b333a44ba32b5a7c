// Key-container model: records and their lists, the clearing between two
// reading attempts, the identifier tables and the key lookup by id.
#include "container_import/kc_model.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "container_import/result_codes.h"
#include "engine/memory.h"

namespace {

bool all_zero(const unsigned char *p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

// The id is a copy of its own, so the record can be released without touching the caller's text.
// The caller owns the record until it pushes it into a list.
key_properties *properties_with_id(const char *id)
{
    key_properties *k = new_key_properties();
    k->id = dup_string(id);
    return k;
}

// The version holds at most 16 characters and the id at most 64; longer text is cut without an
// error. Twenty characters therefore lose four in the version and none in the id.
TEST(KeyContainer, VersionAndIdAreCut)
{
    struct Case {
        std::string text;
        std::string version, id;
    } const cases[] = {
        {std::string(20, 'v'), std::string(16, 'v'), std::string(20, 'v')},
        {std::string(16, 'v'), std::string(16, 'v'), std::string(16, 'v')},
        {std::string(70, 'i'), std::string(16, 'i'), std::string(64, 'i')},
        {std::string(64, 'i'), std::string(16, 'i'), std::string(64, 'i')},
        {"1.0", "1.0", "1.0"},
        {"", "", ""},
    };
    key_container *kc = nullptr;
    ASSERT_EQ(new_key_container(&kc), KC_OK);
    // One container serves all cases, so a short text has to replace a longer one completely:
    // "1.0" follows 64 characters and must leave no tail of them.
    for (const Case &c : cases) {
        set_container_version(kc, c.text.c_str());
        set_container_id(kc, c.text.c_str());
        EXPECT_EQ(kc->version, c.version) << c.text;
        EXPECT_EQ(kc->id, c.id) << c.text;
    }
    // A null text empties the field rather than keeping the earlier version.
    set_container_version(kc, nullptr);
    EXPECT_STREQ(kc->version, "");
    free_key_container(&kc);
    EXPECT_EQ(kc, nullptr);
}

TEST(KeyContainer, NewNeedsAnOutput)
{
    // Without a place to put the container there is nothing to create, and the call answers with a
    // code instead of writing through null.
    EXPECT_EQ(new_key_container(nullptr), KC_NO_RECORD);
    key_container *kc = nullptr;
    ASSERT_EQ(new_key_container(&kc), KC_OK);
    ASSERT_NE(kc->devices, nullptr);
    ASSERT_NE(kc->key_properties, nullptr);
    EXPECT_TRUE(kc->devices->empty());
    EXPECT_TRUE(kc->key_properties->empty());
    EXPECT_EQ(kc->protection.mode, PROTECT_NONE);
    free_key_container(&kc);
}

// Everything a first reading attempt may leave behind.
key_container *filled_container()
{
    // The caller owns the result. Parts are built from the inside out, and each is pushed into its
    // parent's list, so freeing the container takes the whole tree along.
    key_container *kc = nullptr;
    new_key_container(&kc);
    set_container_version(kc, "1.0");
    set_container_id(kc, "KC0001");
    kc->mac_algorithm = MAC_HMAC_SHA1;
    kc->mac_key_cipher_text = dup_string("AAECAwQ=");
    kc_protection &p = kc->protection;
    p.mode = PROTECT_PASSWORD;
    p.cipher = CIPHER_AES128_CBC;
    p.key_name = dup_string("password.txt");
    p.password = dup_string("qwerty");
    p.salt = dup_string("Ej7/PEpyEpw=");
    p.iterations = 1000;
    std::memset(p.key, 0xA5, sizeof p.key);
    std::memset(p.mac_key, 0x5A, sizeof p.mac_key);
    p.mac_key_len = 20;

    key_properties *kp = properties_with_id("KP1");
    kp->pin.pin_key_id = dup_string("PIN1");
    data_item *kd = new_data_item();
    kd->values[DV_COUNTER] = new_data_value();
    kd->values[DV_COUNTER]->value = dup_string("42");
    kp->data->push_back(kd);
    kc->key_properties->push_back(kp);

    pskc_device *d = new_pskc_device();
    d->serial_no = dup_string("987654321");
    d->device_binding = dup_string("binding");
    d->user_id = dup_string("user");
    pskc_key *k = new_pskc_key();
    k->id = dup_string("987654321");
    k->pin.pin_key_id = dup_string("PIN2");
    data_item *item = new_data_item();
    data_value *secret = new_data_value();
    secret->encrypted = 1;
    secret->value = dup_string("c2VjcmV0");
    secret->value_mac = dup_string("bWFj");
    secret->id = dup_string("ED1");
    item->values[DV_SECRET] = secret;
    k->data->push_back(item);
    d->keys->push_back(k);
    kc->devices->push_back(d);
    return kc;
}

TEST(KeyContainer, ClearAfterFirstAttempt)
{
    key_container *kc = filled_container();
    // The container and its two list objects survive, since the next reading attempt pushes into
    // them again. Only their contents go.
    clear_key_container(kc);

    ASSERT_NE(kc->devices, nullptr);
    ASSERT_NE(kc->key_properties, nullptr);
    EXPECT_TRUE(kc->devices->empty());
    EXPECT_TRUE(kc->key_properties->empty());
    EXPECT_EQ(kc->mac_key_cipher_text, nullptr);
    // The raw bytes of the whole structure are checked, so pointers, key buffers, lengths and mode
    // must all be zero. This goes further than clear_kc_protection, which leaves mode, cipher and
    // iterations alone.
    EXPECT_TRUE(
        all_zero(reinterpret_cast<const unsigned char *>(&kc->protection), sizeof kc->protection));
    EXPECT_EQ(kc->protection.mode, PROTECT_NONE);
    // what the second attempt reads again anyway stays
    EXPECT_STREQ(kc->version, "1.0");
    EXPECT_STREQ(kc->id, "KC0001");
    // The MAC algorithm stays although the encrypted MAC key beside it is gone.
    EXPECT_EQ(kc->mac_algorithm, static_cast<uint32_t>(MAC_HMAC_SHA1));

    // the container takes a second filling and is freed whole
    kc->devices->push_back(new_pskc_device());
    // Freeing after a second filling would expose a list left dangling by the clear.
    free_key_container(&kc);
    EXPECT_EQ(kc, nullptr);
}

TEST(KcProtection, ClearReleasesEveryKindOfKeyAndWipes)
{
    // A document may name a key file and then carry a certificate: every
    // owned pointer goes, whatever the mode says.
    const int32_t modes[] = {PROTECT_NONE, PROTECT_PSK, PROTECT_PASSWORD, PROTECT_PUBLIC_KEY, 9};
    // The mode 9 is none of the named ones. A release that switched on the mode would leave
    // something behind for it, and for PROTECT_NONE as well.
    for (int32_t mode : modes) {
        // The structure lives on the stack, so the clear may release only what its members point
        // to, never the structure itself.
        kc_protection p = {};
        p.mode = mode;
        p.cipher = CIPHER_AES256_CBC;
        p.key_name = dup_string("key.bin");
        p.password = dup_string("secret");
        p.salt = dup_string("c2FsdA==");
        p.certificate = dup_string("MIIB");
        // The member accepts any EVP_PKEY, so an elliptic curve key does for testing that it is
        // released.
        p.rsa_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
        ASSERT_NE(p.rsa_key, nullptr);
        p.iterations = 2000;
        std::memset(p.key, 0x11, sizeof p.key);
        std::memset(p.mac_key, 0x22, sizeof p.mac_key);
        // Only 20 bytes count as the MAC key, yet the check further down wants the full buffer
        // zeroed, so the wipe must not stop at this length.
        p.mac_key_len = 20;

        clear_kc_protection(&p);
        EXPECT_EQ(p.key_name, nullptr) << mode;
        EXPECT_EQ(p.password, nullptr) << mode;
        EXPECT_EQ(p.salt, nullptr) << mode;
        EXPECT_EQ(p.certificate, nullptr) << mode;
        EXPECT_EQ(p.rsa_key, nullptr) << mode;
        EXPECT_TRUE(all_zero(p.key, sizeof p.key)) << mode;
        EXPECT_TRUE(all_zero(p.mac_key, sizeof p.mac_key)) << mode;
        // The settings that are neither owned nor key material keep their values.
        EXPECT_EQ(p.mode, mode);
        EXPECT_EQ(p.cipher, CIPHER_AES256_CBC);
        EXPECT_EQ(p.iterations, 2000u);

        // This holds because the first clear sets the pointers to null; a pointer left standing
        // would be freed twice here.
        clear_kc_protection(&p); // a second clear finds nothing to release
    }
    clear_kc_protection(nullptr);
}

TEST(KeyProperties, FindIsExact)
{
    // The list holds the same id at 0 and 3, and the search must return the first. The entry
    // without an id must be passed over, and must not match the empty id either.
    key_properties_list list;
    list.push_back(properties_with_id("HOTP_KPID"));
    list.push_back(new_key_properties()); // no id
    list.push_back(properties_with_id("TOTP_KPID"));
    list.push_back(properties_with_id("HOTP_KPID"));

    struct Case {
        const char *id;
        int index; // -1: not found
    } const cases[] = {
        {"HOTP_KPID", 0},   {"TOTP_KPID", 2}, {"hotp_kpid", -1}, {"HOTP_KPI", -1},
        {"HOTP_KPID ", -1}, {"", -1},         {nullptr, -1},
    };
    for (const Case &c : cases) {
        // The result is the list's own record, compared by address, so the caller must not free
        // it. It is valid only until the list is cleared.
        key_properties *found = find_key_properties(&list, c.id);
        EXPECT_EQ(found, c.index < 0 ? nullptr : list[static_cast<std::size_t>(c.index)])
            << (c.id ? c.id : "(null)");
    }
    EXPECT_EQ(find_key_properties(nullptr, "HOTP_KPID"), nullptr);
    key_properties_list empty;
    EXPECT_EQ(find_key_properties(&empty, "HOTP_KPID"), nullptr);
    // The list object is a local variable, so it is cleared rather than freed; clearing releases
    // the records in it.
    clear_key_properties_list(&list);
    EXPECT_TRUE(list.empty());
}

TEST(ModelRecords, FreeAcceptsNullAndResetsThePointer)
{
    // The free functions take the address of the caller's pointer in order to reset it. Null is
    // accepted at both levels: no address at all here, and the address of a null pointer below.
    free_key_container(nullptr);
    free_pskc_device(nullptr);
    free_pskc_key(nullptr);
    free_key_properties(nullptr);
    free_data_item(nullptr);
    free_data_value(nullptr);
    free_device_list(nullptr);
    free_key_list(nullptr);
    free_key_properties_list(nullptr);
    free_data_list(nullptr);
    clear_device_list(nullptr);
    clear_key_properties_list(nullptr);
    clear_key_container(nullptr);

    key_container *kc = nullptr;
    free_key_container(&kc);
    pskc_device *d = new_pskc_device();
    d->device_binding = dup_string("binding only");
    free_pskc_device(&d);
    EXPECT_EQ(d, nullptr);
    // The first call reset d, which makes a repeated free harmless.
    free_pskc_device(&d);

    pskc_key *k = new_pskc_key();
    ASSERT_NE(k->data, nullptr);
    k->cr_suite = dup_string("OCRA-1:HOTP-SHA1-6:QN08");
    free_pskc_key(&k);
    EXPECT_EQ(k, nullptr);

    data_item *item = new_data_item();
    // Taking the slots by reference stores a value in every one of them, so the release has to
    // walk the entire array and not just the commonly used entries.
    for (data_value *&v : item->values) {
        v = new_data_value();
        v->value = dup_string("1");
    }
    free_data_item(&item);
    EXPECT_EQ(item, nullptr);

    // The list itself is on the heap because free_device_list deletes it along with its devices.
    // The null entry pushed below must be skipped.
    device_list *devices = new device_list();
    devices->push_back(new_pskc_device());
    devices->push_back(nullptr);
    free_device_list(&devices);
    EXPECT_EQ(devices, nullptr);
}

TEST(CipherKinds, KeyLengthsAndIdentifiers)
{
    // Lengths are in bytes, and -1 means there is no fixed one. Kind 5 has an identifier but no
    // length, as RSA keys vary in size. Kinds 1 and 3 both need 24, so a length does not tell the
    // cipher.
    struct Case {
        int kind;
        int key_length;
        const char *identifier;
    } const cases[] = {
        {0, -1, nullptr},
        {1, 24, "http://www.w3.org/2001/04/xmlenc#tripledes-cbc"},
        {2, 16, "http://www.w3.org/2001/04/xmlenc#aes128-cbc"},
        {3, 24, "http://www.w3.org/2001/04/xmlenc#aes192-cbc"},
        {4, 32, "http://www.w3.org/2001/04/xmlenc#aes256-cbc"},
        {5, -1, "http://www.w3.org/2001/04/xmlenc#rsa-1_5"},
        {6, -1, nullptr},
        {-1, -1, nullptr},
        {127, -1, nullptr},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cipher_key_length(c.kind), c.key_length) << c.kind;
        const char *id = cipher_identifier(c.kind);
        if (c.identifier == nullptr) {
            EXPECT_EQ(id, nullptr) << c.kind;
        } else {
            EXPECT_STREQ(id, c.identifier) << c.kind;
            // An identifier that is written for a kind must be read back as that same kind.
            EXPECT_EQ(find_cipher_kind(c.identifier), c.kind);
        }
    }
    // Near misses: an underscore in place of the hyphen, other letter case, an unknown name and a
    // bare name without the namespace. Matching is exact, so all of them give CIPHER_NONE.
    for (const char *other :
         {"http://www.w3.org/2001/04/xmlenc#rsa_1_5", "http://www.w3.org/2001/04/xmlenc#AES128-CBC",
          "http://www.w3.org/2001/04/xmlenc#unknown", "aes128-cbc", ""})
        EXPECT_EQ(find_cipher_kind(other), CIPHER_NONE) << other;
    EXPECT_EQ(find_cipher_kind(nullptr), CIPHER_NONE);
}

// Works by joining adjacent string literals, so the setting must be a literal and the macro must
// be followed by one: MAKER "rv5" ends in "/keyprov/pskc#rv5".
#define MAKER VARNOK_SETTING_MAKER_NAMESPACE "/keyprov/pskc#"

TEST(AlgorithmKinds, IdentifiersReadExactly)
{
    // Two results stand for no match: 0 when no identifier is given, null or empty, and 128 when
    // there is one that is not known. Callers can thus tell absent from foreign. The hotp and totp
    // names are read with "#" and with ":", but pin only with "#".
    struct Case {
        const char *identifier;
        uint32_t kind;
    } const cases[] = {
        {"urn:ietf:params:xml:ns:keyprov:pskc#hotp", 1},
        {"urn:ietf:params:xml:ns:keyprov:pskc:hotp", 1},
        {"urn:ietf:params:xml:ns:keyprov:pskc#totp", 2},
        {"urn:ietf:params:xml:ns:keyprov:pskc:totp", 2},
        {"urn:ietf:params:xml:ns:keyprov:pskc#pin", 3},
        {MAKER "rv5", 64},
        {"urn:ietf:params:xml:ns:keyprov:pskc:ocra-1", 64},
        {MAKER "totp-sm3", 65},
        {MAKER "smsotp", 66},
        {MAKER "rv5sm3", 67},
        {MAKER "vxtotp-sm3", 68},
        {MAKER "vxtotp-sha1", 69},
        {MAKER "normalcard", 70},
        {MAKER "matrixcard", 71},
        {MAKER "hacard", 72},
        {MAKER "rv5h", 73},
        {MAKER "rv5hsm3", 74},
        {MAKER "rv5th", 75},
        {MAKER "rv5thsm3", 76},
        {"", 0},
        {nullptr, 0},
        // no identifier of its own
        {MAKER "rv5th_sm3_kdz", 128},
        {"urn:ietf:params:xml:ns:keyprov:pskc:pin", 128},
        {"urn:ietf:params:xml:ns:keyprov:pskc:ocra", 128},
        {"URN:IETF:PARAMS:XML:NS:KEYPROV:PSKC#HOTP", 128},
        {"urn:ietf:params:xml:ns:keyprov:pskc#hotp ", 128},
        {"HOTP", 128},
        {"#rv5", 128},
    };
    for (const Case &c : cases)
        EXPECT_EQ(find_algorithm_kind(c.identifier), c.kind)
            << (c.identifier ? c.identifier : "(null)");
}

TEST(AlgorithmKinds, WrittenIdentifiersAndNames)
{
    // Writing is not the plain reverse of reading. Kind 64 is read from two identifiers but
    // written as the maker's rv5. Kind 77 has a name and no identifier, so its name in the maker's
    // namespace reads as 128. Kind 4 lies in the gap between 3 and 64 and has neither.
    struct Case {
        uint32_t kind;
        const char *identifier;
        const char *name;
    } const cases[] = {
        {0, nullptr, "none"},
        {1, "urn:ietf:params:xml:ns:keyprov:pskc#hotp", "hotp"},
        {2, "urn:ietf:params:xml:ns:keyprov:pskc#totp", "totp"},
        {3, "urn:ietf:params:xml:ns:keyprov:pskc#pin", "pin"},
        {64, MAKER "rv5", "rv5"},
        {65, MAKER "totp-sm3", "totp-sm3"},
        {76, MAKER "rv5thsm3", "rv5thsm3"},
        {77, nullptr, "rv5th_sm3_kdz"},
        {128, nullptr, nullptr},
        {4, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        const char *id = algorithm_kind_identifier(c.kind);
        if (c.identifier == nullptr) {
            EXPECT_EQ(id, nullptr) << c.kind;
        } else {
            EXPECT_STREQ(id, c.identifier) << c.kind;
        }
        // Names are looked up separately from identifiers: kind 0 is called "none" though it has
        // no identifier, while 128 has no name at all.
        const char *name = algorithm_kind_name(c.kind);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr) << c.kind;
        } else {
            EXPECT_STREQ(name, c.name) << c.kind;
        }
    }
    // every row reads back as its own kind
    for (std::size_t i = 0; i < algorithm_identifier_count; ++i)
        EXPECT_EQ(find_algorithm_kind(algorithm_identifiers[i].identifier),
                  algorithm_identifiers[i].kind);
}

} // namespace
