#include "engine/token_types.h"

namespace {

constexpr token_type_descriptor no_operations(const char *name, const token_primitives *p)
{
    return {name,
            p,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation};
}

const token_type_descriptor unknown_type = no_operations("unknown", nullptr);
const token_type_descriptor hotp_type = no_operations("hotp", nullptr);
const token_type_descriptor totp_type = no_operations("totp", nullptr);
const token_type_descriptor rv5_type = no_operations("rv5", nullptr);
const token_type_descriptor rv5sm3_type = no_operations("rv5sm3", nullptr);
const token_type_descriptor totpsm3_type = no_operations("totpsm3", nullptr);
const token_type_descriptor mbhotp_type = no_operations("mbhotp", nullptr);
const token_type_descriptor mbtotp_type = no_operations("mbtotp", nullptr);
const token_type_descriptor mbrv5_type = no_operations("mbrv5", nullptr);
const token_type_descriptor rv5h_type = no_operations("rv5h", nullptr);
const token_type_descriptor rv5hsm3_type = no_operations("rv5hsm3", nullptr);
const token_type_descriptor rv5th_type = no_operations("rv5th", nullptr);
const token_type_descriptor rv5th_sm3_type = no_operations("rv5th_sm3", nullptr);
const token_type_descriptor rv5th_sm3_kdz_type = no_operations("rv5th_sm3_kdz", nullptr);
const token_type_descriptor vxtotp_type = no_operations("vxtotp", nullptr);
const token_type_descriptor smsotp_type = no_operations("smsotp", nullptr);
const token_type_descriptor normalcd_type = no_operations("normalcd", nullptr);
const token_type_descriptor matrixcd_type = no_operations("matrixcd", nullptr);
const token_type_descriptor hacd_type = no_operations("hacd", nullptr);

} // namespace

const token_type_descriptor *const token_types[TOKEN_TYPE_COUNT] = {
    &hotp_type,          // 0
    &totp_type,          // 1
    &rv5_type,           // 2
    &unknown_type,       // 3
    &unknown_type,       // 4
    &rv5sm3_type,        // 5
    &totpsm3_type,       // 6
    &mbhotp_type,        // 7
    &mbtotp_type,        // 8
    &mbrv5_type,         // 9
    &rv5h_type,          // 10
    &rv5hsm3_type,       // 11
    &rv5th_type,         // 12
    &rv5th_sm3_type,     // 13
    &rv5th_sm3_kdz_type, // 14
    &unknown_type,       // 15
    &unknown_type,       // 16
    &vxtotp_type,        // 17
    &vxtotp_type,        // 18
    &smsotp_type,        // 19
    &normalcd_type,      // 20
    &matrixcd_type,      // 21
    &hacd_type,          // 22
};
