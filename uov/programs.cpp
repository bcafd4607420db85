/*
 * Turns the mqkat command line into one of four jobs: check digests, print one digest, write a
 * file, or write to standard output. Arguments are parsed and validated first, so conflicting
 * options are refused before any key is generated. Every job then runs write_rsp and differs only
 * in the sink it supplies: a running hash, a buffer in front of an output file, or the output
 * stream itself.
 */
#include "uov/programs.hpp"

#include <openssl/evp.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/output_file.hpp"
#include "uov/kat.hpp"

namespace mqkit::uov {

namespace {

const std::string kKatHelp =
    "mqkat: the known-answer file (.rsp) of a standard UOV variant, as NIST's\n"
    "PQCgenKAT_sign writes it from its AES-256 CTR DRBG.\n"
    "\n"
    "Usage: mqkat --variant NAME [--out FILE [--force] | --sha256]\n"
    "       mqkat --check [--variant NAME,...]\n"
    "\n"
    "  --variant NAME  the variant, case-insensitive (OV-Ip-pkc, ov-ip-pkc)\n"
    "  --out FILE      write the file there (else to standard output); it appears\n"
    "                  whole or not at all, and an existing file is kept\n"
    "  --force         replace an existing FILE (a read-only one is kept)\n"
    "  --sha256        write only the file's SHA-256 in hex\n"
    "  --check         compare the SHA-256 of each round-2 file (all twelve, or\n"
    "                  those named) with the published one;\n"
    "                  exit 1 if one differs\n"
    "  --count N       only count N (0-99) after the header: not a published file\n"
    "\n"
    "Variants: OV-Is, OV-Ip, OV-III, OV-V are round 2 (n, m = 160, 64 over GF(16);\n"
    "112, 44; 184, 72; 244, 96); the -r3 names are round 3's sets (Ip 119, 45;\n"
    "III 193, 72; V 259, 96). Only round 2 has published files to check. Each\n"
    "set comes classic, -pkc and -pkc-skc.\n"
    "\n"
    "Options: -h, --help  this text;  --version  the version\n";

// A running SHA-256 that owns its OpenSSL context. Feed it with add() in file order, then call
// hex() once: that finalises the context, so nothing can be added afterwards.
class Sha256 {
public:
    Sha256() : ctx_(EVP_MD_CTX_new()) {
        if (ctx_ == nullptr || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available from OpenSSL");
    }
    ~Sha256() { EVP_MD_CTX_free(ctx_); }
    void add(std::string_view text) { EVP_DigestUpdate(ctx_, text.data(), text.size()); }
    // Lowercase digits, unlike upper_hex; the check compares this text exactly with the stored
    // digest.
    std::string hex() {
        unsigned char digest[32];
        unsigned int size = 0;
        EVP_DigestFinal_ex(ctx_, digest, &size);
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < size; ++i) {
            text += kDigits[digest[i] >> 4];
            text += kDigits[digest[i] & 15];
        }
        return text;
    }

private:
    EVP_MD_CTX* ctx_;
};

// Hashes the pieces as they are produced, so the file's text is never held whole in memory.
std::string file_sha256(const Variant& variant, std::span<const int> counts) {
    Sha256 sha;
    write_rsp(variant, [&](std::string_view text) { sha.add(text); }, counts);
    return sha.hex();
}

// Splits at every comma and keeps empty words: "a,,b" gives "a", "" and "b", and an empty list
// gives one empty word.
std::vector<std::string> split_commas(const std::string& list) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // The bound is inclusive so that a trailing comma still yields its last, empty word.
    while (start <= list.size()) {
        // find returns npos, the largest size_t, when no comma is left; min turns that into the
        // end of the list. start then becomes size + 1, which ends the loop.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        words.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return words;
}

}  // namespace

int run_mqkat(const Arguments& args, std::istream&, std::ostream& out, std::ostream& err) {
    if (const auto status = answer_help_or_version(args, "mqkat", kKatHelp, out)) return *status;
    // An option given twice keeps its last value; the optionals tell an absent option from an
    // empty value.
    std::optional<std::string> variant_text, out_path, count_text;
    bool sha256 = false, check = false, force = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value, whatever it looks like, and advances the loop's
        // own index so that it is not parsed again as an option. Returns false, with the message
        // already written, when nothing follows.
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= args.size()) {
                err << "mqkat: " << a << " needs a value (see mqkat --help)\n";
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == "--variant") {
            if (!value(variant_text)) return kUsageError;
        } else if (a == "--out") {
            if (!value(out_path)) return kUsageError;
        } else if (a == "--count") {
            if (!value(count_text)) return kUsageError;
        } else if (a == "--sha256") {
            sha256 = true;
        } else if (a == "--check") {
            check = true;
        } else if (a == "--force") {
            force = true;
        } else {
            err << "mqkat: unknown argument " << a << " (see mqkat --help)\n";
            return kUsageError;
        }
    }
    std::vector<int> counts;
    if (count_text) {
        const std::string& t = *count_text;
        // At most two characters, all digits, bounds the number to 0-99, which keeps it below
        // kKatCounts and means stoi cannot throw. "07" passes as 7; "-1" and "100" are refused.
        if (t.empty() || t.size() > 2 || t.find_first_not_of("0123456789") != std::string::npos) {
            err << "mqkat: --count takes a number from 0 to 99, not " << t << "\n";
            return kUsageError;
        }
        counts.push_back(std::stoi(t));
    }

    std::vector<const Variant*> chosen;
    if (variant_text) {
        for (const std::string& word : split_commas(*variant_text)) {
            const Variant* v = variant_named(word);
            if (v == nullptr) {
                err << "mqkat: no variant " << word << "; the variants are " << variant_list() << "\n";
                return kUsageError;
            }
            // Repeated names are kept, so "--variant X,X" counts as two variants in the size test
            // further down.
            chosen.push_back(v);
        }
    }

    if (check) {
        if (out_path || sha256 || count_text || force) {
            err << "mqkat: --check takes no --out, --force, --sha256 or --count\n";
            return kUsageError;
        }
        // Without names, only variants that have a stored digest are taken; naming one that has
        // none is a usage error in the loop below.
        if (chosen.empty())
            for (const Variant& v : variants())
                if (v.kat_sha256 != nullptr) chosen.push_back(&v);
        int status = 0;
        for (const Variant* v : chosen) {
            if (v->kat_sha256 == nullptr) {
                err << "mqkat: " << v->name << " has no published file to check\n";
                return kUsageError;
            }
            // The empty list of counts means the whole file, which is what the stored digest
            // covers.
            const std::string digest = file_sha256(*v, {});
            const bool same = digest == v->kat_sha256;
            out << v->name << ": " << (same ? "ok " : "DIFFERS ") << digest << "\n";
            // A mismatch is remembered rather than returned, so the remaining variants are still
            // reported.
            if (!same) status = 1;
        }
        return status;
    }

    // Refuses both no variant and several, which makes front() below valid.
    if (chosen.size() != 1) {
        err << "mqkat: name one variant with --variant (see mqkat --help)\n";
        return kUsageError;
    }
    if (out_path && sha256) {
        err << "mqkat: --out and --sha256 exclude each other\n";
        return kUsageError;
    }
    if (force && !out_path) {
        err << "mqkat: --force goes with --out\n";
        return kUsageError;
    }
    const Variant& variant = *chosen.front();
    if (sha256) {
        out << file_sha256(variant, counts) << "\n";
        return 0;
    }
    if (out_path) {
        std::unique_ptr<OutputFile> file;
        try {
            // Opened before any key is generated, so a UsageError about the path is reported
            // without first doing the long work.
            file = std::make_unique<OutputFile>("mqkat", "--out", *out_path, force ? Existing::replace : Existing::refuse);
        } catch (const UsageError& e) {
            err << "mqkat: " << e.what() << "\n";
            return kUsageError;
        }
        // Written in large pieces; the file is placed only once all is written.
        std::string pending, problem;
        // Once a write fails, ok stays false and the && skips later writes, so problem keeps the
        // first failure's text. pending is cleared either way, so the buffer stays bounded.
        bool ok = true;
        auto flush = [&] {
            ok = ok && file->write(pending, problem);
            pending.clear();
        };
        // The sink gets many short pieces; they are gathered until at least 1 MiB (1 << 20 bytes)
        // is pending, then written together.
        write_rsp(variant, [&](std::string_view text) {
            pending += text;
            if (pending.size() >= (1U << 20)) flush();
        }, counts);
        // Writes the remainder, which never reached the threshold; without it the end of the file
        // would be lost.
        flush();
        // The || stops at a failed write, so commit_written is called only when every piece was
        // written. If write_rsp throws, this line is never reached and file is destroyed
        // uncommitted.
        if (!ok || !file->commit_written(problem)) {
            err << "mqkat: " << problem << "\n";
            return 1;
        }
        return 0;
    }
    write_rsp(variant, [&](std::string_view text) { out.write(text.data(), static_cast<std::streamsize>(text.size())); },
              counts);
    // A failed write leaves the stream in an error state, which becomes exit status 1 here.
    return out ? 0 : 1;
}

}  // namespace mqkit::uov
