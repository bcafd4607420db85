// The GF(16) packing held to the standard UOV set uov-Is (q = 16, n = 160,
// m = 64): count 0 of its published known-answer file. The public key's
// coefficient vectors (P1, P2 and P3 in their stored order, polynomial 2j in
// the low nibble of byte j) read as a key of the table core, evaluated at the
// signature's first 80 bytes (element 2i in the low nibble of byte i) by the
// table core and by every backend, give SHAKE256 of the message and the salt,
// packed the same way.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "field/fields.hpp"
#include "field/gf16.hpp"
#include "mq/key_forms.hpp"

namespace {

using namespace mqkit;

constexpr int kV = 96, kO = 64, kN = kV + kO;
constexpr std::size_t kVectorBytes = kO / 2;  // one monomial's 64 coefficients
constexpr std::size_t kSignatureBytes = kN / 2 + 16;

// The hex value of `name = ...` in count 0 of the file.
std::vector<std::uint8_t> field_of(const std::string& text, const std::string& name) {
    const std::size_t at = text.find("\n" + name + " = ");
    if (at == std::string::npos) return {};
    const std::size_t from = at + name.size() + 4, to = text.find('\n', from);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = from; i + 1 < to; i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::vector<std::uint8_t> shake256(const std::vector<std::uint8_t>& data, std::size_t size) {
    std::vector<std::uint8_t> out(size);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EXPECT_EQ(EVP_DigestInit_ex(ctx, EVP_shake256(), nullptr), 1);
    EXPECT_EQ(EVP_DigestUpdate(ctx, data.data(), data.size()), 1);
    EXPECT_EQ(EVP_DigestFinalXOF(ctx, out.data(), out.size()), 1);
    EVP_MD_CTX_free(ctx);
    return out;
}

TEST(Gf16StandardVector, UovIsCountZeroEvaluatesToItsHash) {
    std::ifstream file(std::string(MQKIT_UOV_DATA) + "/Is.rsp", std::ios::binary);
    ASSERT_TRUE(file) << MQKIT_UOV_DATA << "/Is.rsp";
    std::ostringstream read;
    read << file.rdbuf();
    const std::string text = read.str();
    const std::vector<std::uint8_t> pk = field_of(text, "pk"), sm = field_of(text, "sm"), msg = field_of(text, "msg");
    ASSERT_EQ(pk.size(), 412160u);
    ASSERT_EQ(sm.size(), msg.size() + kSignatureBytes);

    // P1: (i, j) over the vinegar triangle; P2: (i, v + j) over v x o; P3:
    // (v + i, v + j) over the oil triangle; one coefficient vector each.
    const mq::Shape shape = mq::Shape::uov(kV, kO);
    mq::Key key;
    int*** MP = key.matrices(shape);
    std::size_t position = 0;
    const auto take = [&](int i, int j) {
        const std::uint8_t* vector = pk.data() + kVectorBytes * position++;
        for (int k = 0; k < kO; ++k) MP[k][i][j] = gf16::get(vector, static_cast<std::size_t>(k));
    };
    for (int i = 0; i < kV; ++i)
        for (int j = i; j < kV; ++j) take(i, j);
    for (int i = 0; i < kV; ++i)
        for (int j = 0; j < kO; ++j) take(i, kV + j);
    for (int i = 0; i < kO; ++i)
        for (int j = i; j < kO; ++j) take(kV + i, kV + j);
    ASSERT_EQ(position * kVectorBytes, pk.size());

    const std::uint8_t* signature = sm.data() + msg.size();
    std::vector<std::uint8_t> salted(msg);
    salted.insert(salted.end(), signature + kN / 2, signature + kSignatureBytes);
    const std::vector<std::uint8_t> hash = shake256(salted, kO / 2);

    std::vector<std::uint8_t> s(kN);
    gf16::unpack(signature, s.size(), s.data());
    const auto packed = [](const auto& y) {
        std::vector<std::uint8_t> bytes(kO / 2);
        gf16::pack(y.data(), static_cast<std::size_t>(kO), bytes.data());
        return bytes;
    };

    std::vector<int> s_ints(s.begin(), s.end()), y(kO), work(kN + 1);
    mq::verify_mp<Gf16>(MP, shape, s_ints.data(), y.data(), work.data());
    EXPECT_EQ(packed(y), hash) << "the table core";

    const engine::PackedKey key16 = engine::pack(engine::Field::gf16, mq::Form::alternative, key.arrays(), shape);
    for (const std::string_view name : engine::backend_names()) {
        if (!engine::backend_present(name)) continue;
        engine::Evaluator eval(key16, engine::backend_named(name));
        EXPECT_EQ(packed(eval(s)), hash) << "backend " << name;
    }
}

}  // namespace
