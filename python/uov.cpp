// The standard UOV: every variant's key pairs, signatures and verification in
// the standard's byte formats, and NIST's DRBG of the known-answer files.

#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "python/bindings.hpp"
#include "sign/random.hpp"
#include "uov/drbg.hpp"
#include "uov/formats.hpp"
#include "uov/scheme.hpp"

namespace py = pybind11;

namespace mqkit::python {

namespace {

// The view borrows the storage of the Python object and copies nothing, so it is valid only while
// that object lives. The bindings below use it within the call that holds the argument.
uov::ByteView view_of(const py::bytes& data) {
    const std::string_view v(data);
    return {reinterpret_cast<const std::uint8_t*>(v.data()), v.size()};
}

// Copies the buffer into a new Python object, so the source may be destroyed afterwards. Creating
// the object requires the GIL.
py::bytes bytes_of(const std::uint8_t* data, std::size_t size) { return py::bytes(reinterpret_cast<const char*>(data), size); }

// Turns an unknown name into a ValueError that lists the accepted ones, so callers can use the
// reference without a null check.
const uov::Variant& variant(const std::string& name) {
    const uov::Variant* v = uov::variant_named(name);
    if (!v) throw py::value_error("no variant " + name + "; the variants are " + uov::variant_list());
    return *v;
}

// `count` bytes from `given`, or from the system when none are given.
std::vector<std::uint8_t> seed_bytes(const std::optional<py::bytes>& given, std::size_t count, const char* what) {
    std::vector<std::uint8_t> bytes(count);
    if (given) {
        const uov::ByteView v = view_of(*given);
        // The length must match exactly; nothing is padded or cut. A 31-byte sk_seed, for example,
        // raises "sk_seed must be 32 bytes, not 31".
        if (v.size() != count)
            throw py::value_error(std::string(what) + " must be " + std::to_string(count) + " bytes, not " + std::to_string(v.size()));
        std::copy(v.begin(), v.end(), bytes.begin());
    } else if (!sign::system_random_bytes(bytes.data(), count)) {
        // Without this throw the caller could go on with a buffer that still holds the zeros it
        // was created with, and use it as a seed or salt.
        throw Failure("no random bytes could be had");
    }
    return bytes;
}

// The key readers report a bad key through a string, where empty means success. Call this before
// dereferencing the optional key they return.
void check(const std::string& problem) {
    if (!problem.empty()) throw py::value_error(problem);
}

}  // namespace

void add_uov(py::module_& m) {
    py::module_ u = m.def_submodule("uov", "The standard UOV in its byte formats (round 2 and round 3's sets)");
    u.def("variants", [] {
        std::vector<std::string> names;
        for (const uov::Variant& v : uov::variants()) names.emplace_back(v.name);
        return names;
    }, "Every variant, by the standard's names");
    u.def("sizes", [](const std::string& name) {
        const uov::Variant& v = variant(name);
        py::dict d;
        d["name"] = v.name;
        d["q"] = v.q;
        d["n"] = v.n;
        d["m"] = v.m;
        d["public_key"] = v.public_key_bytes();
        d["secret_key"] = v.secret_key_bytes();
        d["signature"] = v.signature_bytes();
        return d;
    }, py::arg("variant"), "The variant's sizes: q, n, m and the bytes of its keys and signature");
    u.def(
        "keypair",
        [](const std::string& name, std::optional<py::bytes> sk_seed) {
            const uov::Variant& v = variant(name);
            // Done while the GIL is still held, because a given seed is read out of a Python
            // object.
            const std::vector<std::uint8_t> seed = seed_bytes(sk_seed, uov::kSkSeedBytes, "sk_seed");
            uov::Bytes pk;
            SecretBytes sk;
            {
                // The inner block limits the release to the key computation, which works on C++
                // values only. The GIL is back before bytes_of creates the Python results, which
                // is why pk and sk are declared outside.
                py::gil_scoped_release release;
                const uov::KeyMaterial key = uov::expand_secret_seed(v, seed);
                pk = uov::public_key_bytes(key);
                sk = uov::secret_key_bytes(key);
            }
            return py::make_tuple(bytes_of(pk.data(), pk.size()), bytes_of(sk.data(), sk.size()));
        },
        py::arg("variant"), py::arg("sk_seed") = py::none(),
        "(public key, secret key) from the 32-byte sk_seed (drawn from the system when not given)");
    u.def(
        "sign",
        [](const std::string& name, const py::bytes& secret_key, const py::bytes& message, std::optional<py::bytes> salt) {
            const uov::Variant& v = variant(name);
            std::string problem;
            std::optional<uov::SigningKey> key = uov::read_secret_key(v, view_of(secret_key), problem);
            check(problem);
            const std::vector<std::uint8_t> s = seed_bytes(salt, uov::kSaltBytes, "salt");
            uov::Salt chosen;
            // seed_bytes has already fixed the length of s at kSaltBytes, so this copy into the
            // fixed-size salt needs no check of its own.
            std::copy(s.begin(), s.end(), chosen.begin());
            std::optional<uov::Bytes> signature;
            {
                py::gil_scoped_release release;
                signature = key->sign(view_of(message), chosen);
            }
            // An empty result means that signing gave up, not that an argument was malformed,
            // hence Failure instead of ValueError.
            if (!signature) throw Failure("every vinegar try gave a singular system");
            return bytes_of(signature->data(), signature->size());
        },
        py::arg("variant"), py::arg("secret_key"), py::arg("message"), py::arg("salt") = py::none(),
        "The signature s || salt of message (salt: 16 bytes, drawn from the system when not given)");
    u.def(
        "verify",
        [](const std::string& name, const py::bytes& public_key, const py::bytes& message, const py::bytes& signature) {
            const uov::Variant& v = variant(name);
            std::string problem;
            std::optional<uov::VerifyingKey> key = uov::read_public_key(v, view_of(public_key), problem);
            // A public key that cannot be read raises ValueError, whereas the signature goes to
            // verify without a length check here.
            check(problem);
            py::gil_scoped_release release;
            return key->verify(view_of(message), view_of(signature));
        },
        py::arg("variant"), py::arg("public_key"), py::arg("message"), py::arg("signature"),
        "Whether signature signs message under public_key");

    py::class_<uov::CtrDrbg>(u, "Drbg", "NIST's AES-256 CTR_DRBG of the known-answer files (not for keys in use)")
        .def(py::init([](const py::bytes& entropy) {
                 const uov::ByteView v = view_of(entropy);
                 // Checked before the copy below, which writes v.size() bytes into a fixed-size
                 // array.
                 if (v.size() != uov::CtrDrbg::kEntropyBytes) throw py::value_error("entropy must be 48 bytes");
                 uov::CtrDrbg::Entropy e;
                 std::copy(v.begin(), v.end(), e.begin());
                 return std::make_unique<uov::CtrDrbg>(e);
             }),
             py::arg("entropy"))
        .def("generate", [](uov::CtrDrbg& drbg, std::size_t size) {
            std::vector<std::uint8_t> out(size);
            // Advances the state held in the Drbg object, so output depends on the earlier calls
            // and their sizes. Two calls for 16 bytes do not give the same bytes as one call for
            // 32, so reproducing known answers needs the same sequence of requests.
            drbg.generate(out.data(), size);
            return bytes_of(out.data(), size);
        }, py::arg("size"), "randombytes: the next size bytes");
}

}  // namespace mqkit::python
