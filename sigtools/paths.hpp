/*
 * Holds where the signature tools keep their keys, signature and hash files and reports, each as a
 * suffix that starts with a slash. The programs put the root directory in front through root_path,
 * so a value is no complete path by itself.
 */
#pragma once
// File locations below the toolkit's root directory.

namespace mqkit::sigtools::paths {

// The help texts spell these locations out as literals, so a changed value has to be changed there
// too.
inline constexpr const char* kPrivateKeyCyclic = "/data/Private Key Cyclic.txt";
inline constexpr const char* kPrivateKeyLrs = "/data/Private Key LRS.txt";
inline constexpr const char* kPrivateKeyUov = "/data/Private Key UOV.txt";
inline constexpr const char* kRainbowPublicKey = "/rainbow/data/PublicKeycyclic.txt";
inline constexpr const char* kRainbowSignatureAndHash = "/rainbow/data/SignatureandHash_cyclic.txt";
inline constexpr const char* kUovPublicKey = "/uov/data/PublicKeyUOV.txt";
inline constexpr const char* kUovSignatureAndHash = "/uov/data/SignatureandHash_UOV.txt";
inline constexpr const char* kLrsPublicKey = "/lrsuov/data/PublicKeyLRS.txt";
inline constexpr const char* kLrsSignatureAndHash = "/lrsuov/data/SignatureandHash_LRS.txt";
inline constexpr const char* kUovReport = "/uov_output/Signature Verification.txt";
inline constexpr const char* kLrsReport = "/lrsuov_output/Signature Verification.txt";
inline constexpr const char* kRainbowReport = "/rainbow/rainbow_cyclic_output/Signature Verification.txt";

}  // namespace mqkit::sigtools::paths
