// The signer: key pairs of every scheme and structure, signing and
// verification, and the files mqkeygen, mqsign and mqverify read and write.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sign/key_files.hpp"
#include "sign/scheme.hpp"
#include "python/bindings.hpp"

namespace py = pybind11;

namespace mqkit::python {

namespace {

using Bytes = py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>;

// The view only borrows the Python object's memory. Copying it gives a vector that can be used
// once the GIL is released.
std::vector<std::uint8_t> bytes_of(const py::bytes& data) {
    const std::string_view view(data);
    return {view.begin(), view.end()};
}

// Copies a one-dimensional array of exactly length values; what names the argument in the error.
// The Bytes type forces a contiguous layout, so the plain pointer range covers the whole array.
std::vector<std::uint8_t> vector_of(const Bytes& values, py::ssize_t length, const char* what) {
    if (values.ndim() != 1 || values.shape(0) != length)
        throw py::value_error(std::string(what) + " must hold " + std::to_string(length) + " values");
    return {values.data(), values.data() + length};
}

// Creates a numpy array, so the GIL must be held: callers use this after their released block has
// ended.
py::array_t<std::uint8_t> array_of(const std::vector<std::uint8_t>& values) {
    py::array_t<std::uint8_t> out(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), out.mutable_data());
    return out;
}

// The random source: the system's, or a seeded one (tests and examples only).
std::unique_ptr<sign::RandomSource> random_source(std::optional<std::uint64_t> seed) {
    if (seed) return std::make_unique<sign::SeededRandom>(*seed);
    return std::make_unique<sign::SystemRandom>();
}

// A public key with one verifier, which verify and evaluate share under mutex_. The key itself is
// not changed after construction, so the accessors and the view given out as polynomials read it
// without the lock.
class PublicKey {
public:
    explicit PublicKey(sign::PublicKey key) : key_(std::move(key)) {}
    const sign::PublicKey& key() const { return key_; }
    int n() const { return key_.p.n; }
    // The number of polynomials, which is also how many hash values a message is reduced to in
    // verify.
    int m() const { return key_.p.count; }

    bool verify(const py::bytes& message, const Bytes& signature) {
        // Both arguments are copied into vectors while the GIL is held, because the work below
        // must not read Python objects. A signature of the wrong length raises ValueError instead
        // of returning False.
        const std::vector<std::uint8_t> s = vector_of(signature, n(), "the signature");
        const std::vector<std::uint8_t> text = bytes_of(message);
        py::gil_scoped_release release;  // before the lock is taken, back after it is given up
        std::lock_guard<std::mutex> lock(mutex_);
        return verifier().verify(s, sign::message_hash(text, m()));
    }

    // Values at each row of points (count x n): count x m, on the vector engine.
    py::array_t<std::uint8_t> evaluate(const Bytes& points) {
        // Unlike Key.evaluate, this accepts no bare point: a single point must come as an array of
        // shape (1, n).
        if (points.ndim() != 2 || points.shape(1) != n())
            throw py::value_error("points must be an array of shape (count, " + std::to_string(n()) + ")");
        const py::ssize_t count = points.shape(0);
        // Created before the GIL is released; the loop then writes only through the raw pointer
        // out.
        py::array_t<std::uint8_t> values({count, py::ssize_t{m()}});
        const std::uint8_t* x = points.data();
        std::uint8_t* out = values.mutable_data();
        {
            py::gil_scoped_release release;  // before the lock is taken, back after it is given up
            std::lock_guard<std::mutex> lock(mutex_);
            // One buffer serves all rows, since each copy below overwrites its n values
            // completely.
            std::vector<std::uint8_t> s(static_cast<std::size_t>(n()));
            for (py::ssize_t i = 0; i < count; ++i) {
                std::copy(x + i * n(), x + (i + 1) * n(), s.begin());
                const std::vector<std::uint8_t> y = verifier().evaluate(s);
                // The offset counts m values per row, while the copied length comes from y. The
                // verifier must therefore return exactly m values, or neighbouring rows would
                // overlap.
                std::copy(y.begin(), y.end(), out + i * m());
            }
        }
        return values;
    }

private:
    // Call this only with mutex_ held, as verify and evaluate do: the test and the creation are
    // two steps, and two threads could otherwise both build a verifier. Building at first use
    // spares keys that are merely loaded or saved the cost.
    sign::PublicVerifier& verifier() {
        if (!verifier_) verifier_ = std::make_unique<sign::PublicVerifier>(key_);
        return *verifier_;
    }

    // Declared before verifier_, so it is destroyed after the verifier that was built from it.
    sign::PublicKey key_;
    // Guards verifier_, both its creation and its use. A mutex can be neither copied nor moved, so
    // neither can this class, and it is passed around by shared_ptr.
    std::mutex mutex_;
    std::unique_ptr<sign::PublicVerifier> verifier_;
};

// A private key with a signer that is built at the first signature and kept for later ones. As in
// PublicKey, the key stays unchanged after construction and mutex_ guards the lazily built part.
class PrivateKey {
public:
    explicit PrivateKey(sign::PrivateKey key) : key_(std::move(key)) {}
    const sign::PrivateKey& key() const { return key_; }

    // Signs m hash values, not a message: the caller hashes first, for example with message_hash.
    // The hash is copied and its length checked before the GIL is given up.
    py::array_t<std::uint8_t> sign_hash(const Bytes& hash, std::optional<std::uint64_t> seed) {
        const std::vector<std::uint8_t> h = vector_of(hash, key_.params.m(), "the hash");
        std::vector<std::uint8_t> signature;
        {
            py::gil_scoped_release release;
            // Taken after the GIL is released and, being declared later, given up before the GIL
            // is taken back. A thread waiting for this lock therefore does not hold the GIL.
            std::lock_guard<std::mutex> lock(mutex_);
            if (!signer_) signer_ = std::make_unique<sign::Signer>(key_);
            // The source is made anew for each call, so a given seed starts from the same state
            // each time and does not depend on earlier signatures.
            const auto random = random_source(seed);
            signature = signer_->sign(h, *random);
        }
        // An empty vector is how the signer reports failure. It is tested out here, after the
        // block, so that the exception is raised with the GIL held again.
        if (signature.empty()) throw Failure("no signature: no random bytes could be had, or every vinegar draw gave a singular system");
        return array_of(signature);
    }

private:
    sign::PrivateKey key_;
    std::mutex mutex_;
    std::unique_ptr<sign::Signer> signer_;
};

// The pair holds its keys by shared_ptr, the holder type their Python classes are registered with.
// A key taken from the pair in Python therefore stays alive after the pair is gone.
struct KeyPair {
    std::shared_ptr<PublicKey> public_key;
    std::shared_ptr<PrivateKey> private_key;
};

// Builds the signer's parameters in steps: the structure name, the sizes that fit the scheme, the
// optional expander, and last the signer's own check of the whole. Each refusal is a ValueError,
// so this must run with the GIL held.
sign::Parameters parameters(const std::string& scheme, const std::string& structure, std::optional<int> v,
                            std::optional<int> o, std::optional<int> v1, std::optional<int> o1,
                            std::optional<int> o2, std::optional<std::string> expander) {
    const auto s = mq::structure_named(structure);
    // geometric is a name the lookup can return, but the signer does not offer it, so it is
    // refused together with unknown names.
    if (!s || *s == sign::Structure::geometric)
        throw py::value_error("structure must be plain, cyclic, lrs-recurrence (lrs), seeded or cyclic-seeded, not " + structure);
    sign::Parameters params;
    if (scheme == "uov") {
        // Sizes of the other scheme are refused and not ignored: v = 5, o = 2 passes, while v = 5,
        // o = 2, o1 = 1 does not.
        if (!v || !o || v1 || o1 || o2) throw py::value_error("UOV takes the sizes v and o");
        params = sign::Parameters::uov(*s, *v, *o);
    } else if (scheme == "rainbow") {
        if (!v1 || !o1 || !o2 || v || o) throw py::value_error("Rainbow takes the sizes v1, o1 and o2");
        params = sign::Parameters::rainbow(*s, *v1, *o1, *o2);
    } else {
        throw py::value_error("scheme must be uov or rainbow, not " + scheme);
    }
    if (expander) {
        // An expander given for a structure that does not use one is an error, so a caller does
        // not believe it had an effect.
        if (!mq::is_seeded(*s))
            throw py::value_error("expander is for the structures seeded and cyclic-seeded");
        const auto e = mq::expander_named(*expander);
        if (!e) throw py::value_error("expander must be aes128ctr or shake256, not " + *expander);
        params.expander = *e;
    }
    // Runs last because it judges the complete parameters, with the sizes and the expander in
    // place. An empty string means there is no problem.
    if (const std::string problem = sign::parameters_problem(params); !problem.empty())
        throw py::value_error(std::string(sign::scheme_name(params.scheme())) + " " + sign::structure_name(*s) + ": " + problem);
    return params;
}

// The key a reader of the signer's files gives, or its problem as Failure.
template <class Key, class Read>
std::shared_ptr<Key> loaded(Read read, const std::string& path) {
    // Both results are declared outside the block, so that the reading runs without the GIL and
    // the exception is thrown once it is held again.
    std::string problem;
    std::shared_ptr<Key> key;
    {
        py::gil_scoped_release release;
        auto read_key = read(path);
        // The read key is moved into its wrapper. This is plain C++ allocation and needs no GIL;
        // the Python object is made after the function returns.
        if (read_key) key = std::make_shared<Key>(std::move(*read_key));
        else problem = read_key.problem();
    }
    // key is still null exactly when the reader reported a problem, so it serves as the failure
    // flag even if the text is empty.
    if (!key) throw Failure(problem);
    return key;
}

}  // namespace

void add_signer(py::module_& m) {
    py::module_ s = m.def_submodule("sign", "The signer: UOV and Rainbow over GF(256) with structured public keys");

    // The shared_ptr holder must match the members of KeyPair and the return type of loaded(),
    // which hand these objects to Python.
    py::class_<PublicKey, std::shared_ptr<PublicKey>>(s, "PublicKey")
        .def("__repr__",
             [](const PublicKey& k) {
                 return std::string("<mqkit.sign.PublicKey ") + sign::scheme_name(k.key().params.scheme()) + " " +
                        sign::structure_name(k.key().params.structure) + " n=" + std::to_string(k.n()) +
                        " m=" + std::to_string(k.m()) + ">";
             })
        .def_property_readonly("n", &PublicKey::n)
        .def_property_readonly("m", &PublicKey::m)
        .def_property_readonly("scheme", [](const PublicKey& k) { return sign::scheme_name(k.key().params.scheme()); })
        .def_property_readonly(
            "structure", [](const PublicKey& k) { return sign::structure_name(k.key().params.structure); },
            "The structure the key was made with, or for a key read from a file the one its format tells (UOV's cyclic keys share the plain keys' format)")
        .def_property_readonly(
            "polynomials",
            [](py::object self) {
                // Describes the key's own memory by shape and byte strides. With n = 5 the side is
                // 6 and the strides are 36, 6 and 1, so entry (k, i, j) lies at 36k + 6i + j.
                const sign::PublicKey& key = self.cast<PublicKey&>().key();
                const py::ssize_t side = key.p.n + 1;
                // Passing self as the base makes numpy refer to the entries instead of copying
                // them, and keeps the key object alive as long as the array exists.
                return py::array_t<std::uint8_t>({py::ssize_t{key.p.count}, side, side},
                                                 {side * side, side, py::ssize_t{1}}, key.p.entries.data(), self);
            },
            "m x (n+1) x (n+1) upper-triangular matrices over x_0 .. x_(n-1) and 1 (a view, not a copy)")
        .def("verify", &PublicKey::verify, py::arg("message"), py::arg("signature"),
             "Whether signature (n values) signs message (bytes)")
        .def("evaluate", &PublicKey::evaluate, py::arg("points"), "Values at each row of points (count x n): count x m");

    py::class_<PrivateKey, std::shared_ptr<PrivateKey>>(s, "PrivateKey")
        .def_property_readonly("n", [](const PrivateKey& k) { return k.key().params.n(); })
        .def_property_readonly("m", [](const PrivateKey& k) { return k.key().params.m(); })
        .def("sign_hash", &PrivateKey::sign_hash, py::arg("hash"), py::arg("seed") = py::none(),
             "A signature of m hash values; seed: deterministic vinegar values (tests and examples only)");

    py::class_<KeyPair>(s, "KeyPair")
        .def_readonly("public_key", &KeyPair::public_key)
        .def_readonly("private_key", &KeyPair::private_key)
        .def(
            "save",
            [](const KeyPair& pair, const std::string& dir, bool replace) {
                // Kept outside the block so that the files are written without the GIL, and
                // Failure is thrown after it is held again.
                std::string problem;
                {
                    py::gil_scoped_release release;
                    // The keys are read without their mutexes, which guard only the verifier and
                    // the signer. replace decides whether existing files may be overwritten.
                    problem = sign::write_key_files(dir, {pair.private_key->key(), pair.public_key->key()}, replace).problem();
                }
                if (!problem.empty()) throw Failure(problem);
            },
            py::arg("dir"), py::arg("replace") = false,
            "Writes DIR/private_key.txt (owner-only) and DIR/public_key.txt as mqkeygen does");

    s.def(
        "keypair",
        [](const std::string& scheme, const std::string& structure, std::optional<int> v, std::optional<int> o,
           std::optional<int> v1, std::optional<int> o1, std::optional<int> o2, std::optional<std::string> expander,
           std::optional<std::uint64_t> seed) {
            // Checked before the GIL is released, since refusals are Python errors and generation
            // should not start on bad sizes.
            const sign::Parameters params = parameters(scheme, structure, v, o, v1, o1, o2, expander);
            sign::KeyPair pair;
            {
                py::gil_scoped_release release;
                const auto random = random_source(seed);
                pair = sign::generate_key_pair(params, *random);
            }
            // A pair without polynomials is the sign that generation failed, so it must be caught
            // before the keys are wrapped.
            if (pair.public_key.p.count == 0) throw Failure("no random bytes could be had");
            // The keys are moved into their wrappers, so pair must not be used after this line.
            return KeyPair{std::make_shared<PublicKey>(std::move(pair.public_key)),
                           std::make_shared<PrivateKey>(std::move(pair.private_key))};
        },
        py::arg("scheme") = "uov", py::kw_only(), py::arg("structure") = "plain", py::arg("v") = py::none(),
        py::arg("o") = py::none(), py::arg("v1") = py::none(), py::arg("o1") = py::none(), py::arg("o2") = py::none(),
        py::arg("expander") = py::none(), py::arg("seed") = py::none(),
        "A key pair (as mqkeygen draws it; seed as mqkeygen --seed, for tests and examples only)");
    s.def(
        "message_hash", [](const py::bytes& message, int m) { return array_of(sign::message_hash(bytes_of(message), m)); },
        py::arg("message"), py::arg("m"), "The first m bytes of SHAKE256 of the message");
    // loaded() is given the wrapper class to build and the matching reader; the private key's
    // loader below differs only in these two.
    s.def(
        "load_public_key",
        [](const std::string& path) { return loaded<PublicKey>(sign::read_public_key_file, path); },
        py::arg("path"), "A public key in any format mqkeygen writes");
    s.def(
        "load_private_key",
        [](const std::string& path) { return loaded<PrivateKey>(sign::read_private_key_file, path); },
        py::arg("path"), "A private key file of either scheme");
    s.def(
        "write_signature",
        [](const std::string& dir, const Bytes& hash, const Bytes& signature, bool replace) {
            // Each array's own size is passed as the expected length, so vector_of accepts any
            // length here and refuses only arrays that are not one-dimensional.
            const sign::Outcome written = sign::write_signature_file(dir, vector_of(hash, hash.size(), "the hash"),
                                                                     vector_of(signature, signature.size(), "the signature"),
                                                                     replace);
            // Outcome tests false when the write did not succeed, for example for an existing file
            // without replace, and then carries the message.
            if (!written) throw Failure(written.problem());
        },
        py::arg("dir"), py::arg("hash"), py::arg("signature"), py::arg("replace") = false,
        "Writes DIR/signature_and_hash.txt as mqsign does: an existing one is replaced only with replace=True");
    s.def(
        "read_signature",
        [](const std::string& path, int m, int n) {
            // m and n come from the caller and are handed to the reader with the path. The result
            // holds either the signature or a problem, so it must be tested before it is
            // dereferenced.
            const sign::Checked<std::vector<std::uint8_t>> signature = sign::read_signature_file(path, m, n);
            if (!signature) throw Failure(signature.problem());
            return array_of(*signature);
        },
        py::arg("path"), py::arg("m"), py::arg("n"), "The signature (n values) of a signature and hash value file");
}

}  // namespace mqkit::python
