#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Whether sig64 (r||s, 32 bytes each, big-endian) is an ECDSA P-256
// signature with SHA-256 over `message` by the key whose public point is
// publicKeyXY (X||Y, 32 bytes each). Any other length, a point not on the
// curve or a failure of the system's cryptography is false.
bool VerifyUpdateSignature(std::string_view message, std::string_view sig64, std::span<const uint8_t> publicKeyXY);

// The public key this client was built with (64 bytes X||Y).
std::span<const uint8_t> BuiltInUpdateKey();
