// A fixture that runs each of its tests once on the portable SHA-1/SHA-256
// compression and once on the SHA extensions (skipped where the processor
// lacks them). Instantiate it with VARNOK_BOTH_COMPRESSION_PATHS(Suite).
#ifndef VARNOK_TESTS_COMPRESSION_PATHS_H
#define VARNOK_TESTS_COMPRESSION_PATHS_H

#include "algorithms/sha_ext.h"

#include <gtest/gtest.h>

#include <string>

class CompressionPaths : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        if (GetParam() && !sha_ext_supported())
            GTEST_SKIP() << "no SHA extensions on this processor";
        ASSERT_EQ(GetParam(), sha_ext_select(GetParam()));
    }
    void TearDown() override { sha_ext_select(1); }
};

inline std::string compression_path_name(const ::testing::TestParamInfo<int> &info)
{
    return info.param ? "sha_extensions" : "portable";
}

#define VARNOK_BOTH_COMPRESSION_PATHS(suite)                                                       \
    class suite : public CompressionPaths {};                                                      \
    INSTANTIATE_TEST_SUITE_P(Compression, suite, ::testing::Values(0, 1), compression_path_name)

#endif
