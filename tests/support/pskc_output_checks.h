// Shared by the tests of the PSKC writers and the generator: hand-built key
// containers, and the outside tools that judge what was written (xmllint
// for well-formed XML, pskctool against the RFC 6030 schema).
#ifndef VARNOK_TESTS_PSKC_OUTPUT_CHECKS_H
#define VARNOK_TESTS_PSKC_OUTPUT_CHECKS_H

#include "container_import/kc_model.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>

// A container that releases itself.
struct Container {
    key_container *kc = nullptr;
    Container() { new_key_container(&kc); }
    ~Container() { free_key_container(&kc); }
    Container(const Container &) = delete;
    Container &operator=(const Container &) = delete;
    key_container *operator->() const { return kc; }
    key_container *get() const { return kc; }
};

// A heap copy as the model keeps its texts (NULL for NULL).
inline char *model_text(const char *s)
{
    return s != nullptr ? strdup(s) : nullptr;
}

inline data_value *model_value(const char *text, unsigned char encrypted = 0,
                               const char *mac = nullptr)
{
    data_value *v = new_data_value();
    v->value = model_text(text);
    v->value_mac = model_text(mac);
    v->encrypted = encrypted;
    return v;
}

inline data_item *add_data(data_list *list)
{
    data_item *item = new_data_item();
    list->push_back(item);
    return item;
}

inline pskc_device *add_device(key_container *kc, const char *serial)
{
    pskc_device *d = new_pskc_device();
    d->serial_no = model_text(serial);
    kc->devices->push_back(d);
    return d;
}

inline pskc_key *add_key(pskc_device *d, const char *id, uint32_t kind)
{
    pskc_key *k = new_pskc_key();
    k->id = model_text(id);
    k->algorithm_kind = kind;
    d->keys->push_back(k);
    return k;
}

inline key_properties *add_properties(key_container *kc, const char *id, uint32_t kind)
{
    key_properties *kp = new_key_properties();
    kp->id = model_text(id);
    kp->algorithm_kind = kind;
    kc->key_properties->push_back(kp);
    return kp;
}

inline bool tool_present(const char *name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Exit status of a shell command, its output kept for the failure message.
inline int run_command(const std::string &command, std::string *output)
{
    output->clear();
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        output->append(buf, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline ::testing::AssertionResult tool_accepts(const std::string &command, const std::string &path)
{
    std::string output;
    const int rc = run_command(command + " '" + path + "'", &output);
    if (rc == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << command << " " << path << " exited " << rc << ": " << output;
}

inline ::testing::AssertionResult xmllint_accepts(const std::string &path)
{
    return tool_accepts("xmllint --noout", path);
}

// Only with --quiet does the exit status tell whether the schema holds.
inline ::testing::AssertionResult pskctool_accepts(const std::string &path)
{
    return tool_accepts("pskctool --validate --quiet", path);
}

#define SKIP_WITHOUT_TOOL(name, package)                                                           \
    do {                                                                                           \
        if (!tool_present(name))                                                                   \
            GTEST_SKIP() << name << " is not installed (Debian package " << package << ")";        \
    } while (0)

// Sets the umask for a scope.
struct UmaskScope {
    mode_t old;
    explicit UmaskScope(mode_t mask) : old(umask(mask)) {}
    ~UmaskScope() { umask(old); }
};

#endif
