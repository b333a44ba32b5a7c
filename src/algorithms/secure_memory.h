// Wiping and constant-time comparison of secret bytes, and the scoped forms
// of wiping for temporary secrets.
#ifndef VARNOK_ALGORITHMS_SECURE_MEMORY_H
#define VARNOK_ALGORITHMS_SECURE_MEMORY_H

#include <cstddef>

// Overwrites n bytes with zeros in a way the compiler may not drop.
void secure_wipe(void *p, std::size_t n);

// N elements of T for a temporary secret, zero at the start and wiped on
// every way out of its scope; it reads as a T array (size() elements).
template <typename T, std::size_t N>
class wiped_buffer {
public:
    wiped_buffer() : data_{} {}
    ~wiped_buffer() { secure_wipe(data_, sizeof data_); }
    wiped_buffer(const wiped_buffer &) = delete;
    wiped_buffer &operator=(const wiped_buffer &) = delete;

    operator T *() { return data_; }
    operator const T *() const { return data_; }
    static constexpr std::size_t size() { return N; }

private:
    T data_[N];
};

// Wipes n bytes at p when it goes out of scope: for a secret that lives in
// storage the code does not own (a field of a context on the stack).
class scoped_wipe {
public:
    scoped_wipe(void *p, std::size_t n) : p_(p), n_(n) {}
    ~scoped_wipe() { secure_wipe(p_, n_); }
    scoped_wipe(const scoped_wipe &) = delete;
    scoped_wipe &operator=(const scoped_wipe &) = delete;

private:
    void *p_;
    std::size_t n_;
};

// 1 when the n bytes at a and b are equal, else 0; the time taken depends
// only on n.
int ct_equal(const void *a, const void *b, std::size_t n);

// 1 when the NUL-terminated texts a and b are equal, else 0; the time taken
// depends only on the longer length, never on where they differ.
int ct_streq(const char *a, const char *b);

#endif
