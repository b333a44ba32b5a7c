// SHA-1 and SHA-256 block throughput and HMAC-SHA1 of an 8-byte message
// (one HOTP step), each beside OpenSSL's EVP code. The ratio_* rows time both
// in alternation and report ours / OpenSSL's (below 1: ours is faster).
#include "algorithms/sha1.h"
#include "algorithms/sha256.h"
#include "algorithms/sha_ext.h"

#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

const int block_count = 64; // blocks per streaming update

// The bytes are built on the first call and shared by the SHA-1, SHA-256 and EVP block runs, so
// both sides of a ratio hash the same data. The length is 64 * 64 = 4096 bytes, a whole number of
// blocks: an update leaves no partial block behind, and each run costs exactly block_count
// compressions.
const std::vector<uint8_t> &message()
{
    static const std::vector<uint8_t> m = [] {
        std::vector<uint8_t> v(64 * block_count);
        // The cast keeps the low eight bits: i = 9 gives 280, stored as 24.
        for (size_t i = 0; i < v.size(); i++)
            v[i] = (uint8_t)(i * 31 + 1);
        return v;
    }();
    return m;
}

const uint8_t hmac_key[20] = {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30,
                              0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30};
// The counter value 1 as eight big-endian bytes, the form HOTP feeds to its HMAC.
const uint8_t counter8[8] = {0, 0, 0, 0, 0, 0, 0, 1};

// A persistent context that absorbs block_count blocks per call.
struct OursSha1 {
    sha1_context ctx;
    // The context is set up once, outside the timed loop, and never finalised; run only extends
    // one endless stream, so padding and output are not in the figures.
    OursSha1() { sha1_init(&ctx); }
    void run() { sha1_update(&ctx, message().data(), (int)message().size()); }
};

struct OursSha256 {
    sha256_context ctx;
    OursSha256() { sha256_init(&ctx, 0); }
    void run() { sha256_update(&ctx, message().data(), (int)message().size()); }
};

// Owns its context and frees it in the destructor, so an instance must not be copied; the runners
// construct it in place.
struct EvpBlocks {
    EVP_MD_CTX *ctx;
    explicit EvpBlocks(const EVP_MD *md) : ctx(EVP_MD_CTX_new())
    {
        EVP_DigestInit_ex(ctx, md, nullptr);
    }
    ~EvpBlocks() { EVP_MD_CTX_free(ctx); }
    void run() { EVP_DigestUpdate(ctx, message().data(), message().size()); }
};

struct OursHmac {
    uint8_t out[20];
    void run()
    {
        hmac_sha1(hmac_key, 20, counter8, 8, out, nullptr);
        benchmark::DoNotOptimize(out);
    }
};

// From the raw key, an HMAC-SHA1 of eight bytes takes four compressions: padded key and message
// inside, padded key and inner digest outside. Two of them depend on the key alone, which is why
// the key is handed over once, in the constructor, and kept apart from the timed work.
struct OursHmacPrepared {
    sha1_hmac_key key;
    uint8_t out[20];
    OursHmacPrepared() { sha1_hmac_key_init(&key, hmac_key, 20); }
    void run()
    {
        hmac_sha1_keyed(&key, counter8, 8, out);
        benchmark::DoNotOptimize(out);
    }
};

// EVP_MAC HMAC-SHA1; with rekey the key is set on every MAC, without it
// the context keeps the key state from the first init.
struct EvpHmac {
    EVP_MAC *mac;
    EVP_MAC_CTX *ctx;
    bool rekey;
    uint8_t out[20];
    explicit EvpHmac(bool rekey_each) : rekey(rekey_each)
    {
        mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        ctx = EVP_MAC_CTX_new(mac);
        char digest[] = "SHA1";
        // The size 0 makes OpenSSL take the length of the string itself. The digest is named only
        // in this first init; the later ones pass no parameters and keep it.
        OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                               OSSL_PARAM_construct_end()};
        EVP_MAC_init(ctx, hmac_key, sizeof hmac_key, params);
    }
    ~EvpHmac()
    {
        EVP_MAC_CTX_free(ctx);
        EVP_MAC_free(mac);
    }
    void run()
    {
        size_t n = 0;
        // A finished MAC context needs a new init before the next update. Passing the key again
        // repeats the key setup, while a null key restarts from the one already set.
        if (rekey)
            EVP_MAC_init(ctx, hmac_key, sizeof hmac_key, nullptr);
        else
            EVP_MAC_init(ctx, nullptr, 0, nullptr);
        EVP_MAC_update(ctx, counter8, sizeof counter8);
        EVP_MAC_final(ctx, out, &n, sizeof out);
        benchmark::DoNotOptimize(out);
    }
};

template <class T, class... Args>
void run_single(benchmark::State &state, int items_per_run, bool portable, Args... args)
{
    // The choice comes before impl is constructed, so that work in its constructor runs on the
    // same code as the loop.
    if (portable)
        sha_ext_select(0);
    T impl(args...);
    for (auto _ : state)
        impl.run();
    state.SetItemsProcessed(state.iterations() * items_per_run);
    // Seconds per block or per MAC, printed with an SI prefix (n = ns).
    state.counters["per_item"] =
        benchmark::Counter((double)items_per_run, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
    // The selection outlives this function, so it is put back for the rows that follow.
    sha_ext_select(1);
}

// Times ours and OpenSSL's in alternating batches and reports both per
// item and their ratio.
template <class Ours, class Theirs, class TheirArg>
void run_ratio(benchmark::State &state, int items_per_run, TheirArg arg)
{
    using clock = std::chrono::steady_clock;
    Ours ours;
    Theirs theirs(arg);
    // Each pair of clock readings spans 64 runs, which keeps the cost of the clock small beside
    // the work.
    const int batch = 64;
    double ours_s = 0, theirs_s = 0;
    // One iteration holds a batch of each side, so slow drifts in processor speed fall on both.
    // The benchmark's own time column therefore covers the two together; only the counters tell
    // them apart.
    for (auto _ : state) {
        auto t0 = clock::now();
        for (int i = 0; i < batch; i++)
            ours.run();
        auto t1 = clock::now();
        for (int i = 0; i < batch; i++)
            theirs.run();
        auto t2 = clock::now();
        ours_s += std::chrono::duration<double>(t1 - t0).count();
        theirs_s += std::chrono::duration<double>(t2 - t1).count();
    }
    // For example, 100 iterations of the block rows make 100 * 64 * 64 = 409600 blocks per side.
    double items = (double)state.iterations() * batch * items_per_run;
    state.counters["ours_ns"] = ours_s * 1e9 / items;
    state.counters["openssl_ns"] = theirs_s * 1e9 / items;
    state.counters["ratio"] = ours_s / theirs_s;
}

void sha1_block_ours(benchmark::State &s)
{
    run_single<OursSha1>(s, block_count, false);
}
void sha1_block_ours_portable(benchmark::State &s)
{
    run_single<OursSha1>(s, block_count, true);
}
void sha1_block_openssl(benchmark::State &s)
{
    run_single<EvpBlocks>(s, block_count, false, EVP_sha1());
}
void sha256_block_ours(benchmark::State &s)
{
    run_single<OursSha256>(s, block_count, false);
}
void sha256_block_ours_portable(benchmark::State &s)
{
    run_single<OursSha256>(s, block_count, true);
}
void sha256_block_openssl(benchmark::State &s)
{
    run_single<EvpBlocks>(s, block_count, false, EVP_sha256());
}
void hmac_sha1_msg8_ours(benchmark::State &s)
{
    run_single<OursHmac>(s, 1, false);
}
void hmac_sha1_msg8_ours_portable(benchmark::State &s)
{
    run_single<OursHmac>(s, 1, true);
}
void hmac_sha1_msg8_ours_prepared_key(benchmark::State &s)
{
    run_single<OursHmacPrepared>(s, 1, false);
}
void hmac_sha1_msg8_openssl(benchmark::State &s)
{
    // The false is the portable switch; the true goes on to EvpHmac as rekey.
    run_single<EvpHmac>(s, 1, false, true);
}
void hmac_sha1_msg8_openssl_kept_key(benchmark::State &s)
{
    run_single<EvpHmac>(s, 1, false, false);
}

void ratio_sha1_block(benchmark::State &s)
{
    run_ratio<OursSha1, EvpBlocks>(s, block_count, EVP_sha1());
}
void ratio_sha256_block(benchmark::State &s)
{
    run_ratio<OursSha256, EvpBlocks>(s, block_count, EVP_sha256());
}
void ratio_hmac_sha1_msg8(benchmark::State &s)
{
    run_ratio<OursHmac, EvpHmac>(s, 1, true);
}
void ratio_hmac_sha1_msg8_prepared_key(benchmark::State &s)
{
    // With rekey off, both sides start from a key set up beforehand, so like is compared with
    // like; the row above sets the key on every MAC on both sides.
    run_ratio<OursHmacPrepared, EvpHmac>(s, 1, false);
}

} // namespace

BENCHMARK(sha1_block_ours);
BENCHMARK(sha1_block_ours_portable);
BENCHMARK(sha1_block_openssl);
BENCHMARK(sha256_block_ours);
BENCHMARK(sha256_block_ours_portable);
BENCHMARK(sha256_block_openssl);
BENCHMARK(hmac_sha1_msg8_ours);
BENCHMARK(hmac_sha1_msg8_ours_portable);
BENCHMARK(hmac_sha1_msg8_ours_prepared_key);
BENCHMARK(hmac_sha1_msg8_openssl);
BENCHMARK(hmac_sha1_msg8_openssl_kept_key);
BENCHMARK(ratio_sha1_block);
BENCHMARK(ratio_sha256_block);
BENCHMARK(ratio_hmac_sha1_msg8);
BENCHMARK(ratio_hmac_sha1_msg8_prepared_key);
