# Build-time settings. Secrets have no default value in the sources: an
# unset key or password builds as zero bytes, with a warning.
set(VARNOK_RECORD_KEY_HEX "" CACHE STRING
  "Initial record-cipher key: 32 hex digits (16 bytes)")
set(VARNOK_MOBILE_PASSWORD_HEX "" CACHE STRING
  "Password the mobile-token OTP keys are derived from: 256 hex digits (128 bytes)")
set(VARNOK_MAKER_NAMESPACE "http://varnok.example" CACHE STRING
  "URL prefix of the maker's own PSKC algorithm identifiers")
set(VARNOK_RIGHTS_NOTICE "All rights reserved." CACHE STRING
  "Rights-notice line of the version banner")

# hex text -> "0x..,0x.." initialiser of the given byte count
function(varnok_hex_bytes out hex count what)
  string(LENGTH "${hex}" len)
  math(EXPR want "${count} * 2")
  if(len EQUAL 0)
    message(WARNING "${what} is not set: building with ${count} zero bytes")
    string(REPEAT "00" ${count} hex)
  elseif(NOT len EQUAL want OR NOT hex MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "${what} must be ${want} hex digits")
  endif()
  string(REGEX REPLACE "([0-9A-Fa-f][0-9A-Fa-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE ",$" "" bytes "${bytes}")
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

varnok_hex_bytes(VARNOK_RECORD_KEY_BYTES "${VARNOK_RECORD_KEY_HEX}" 16
  "VARNOK_RECORD_KEY_HEX (initial record-cipher key)")
varnok_hex_bytes(VARNOK_MOBILE_PASSWORD_BYTES "${VARNOK_MOBILE_PASSWORD_HEX}" 128
  "VARNOK_MOBILE_PASSWORD_HEX (mobile-token password)")

# C string literal escaping for the two texts
foreach(v VARNOK_MAKER_NAMESPACE VARNOK_RIGHTS_NOTICE)
  string(REPLACE "\\" "\\\\" esc "${${v}}")
  string(REPLACE "\"" "\\\"" esc "${esc}")
  set(${v}_LITERAL "\"${esc}\"")
endforeach()

configure_file(${PROJECT_SOURCE_DIR}/cmake/varnok_settings.h.in
  ${PROJECT_BINARY_DIR}/generated/varnok_settings.h @ONLY)
