#pragma once
// The typed values of a configuration and the words that name them on the
// command line and in the outputs: a word becomes a value once, where the
// option is read, and the same word comes back for the table, CSV and JSON.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mq/key_forms.hpp"
#include "mq/parameter_sets.hpp"
#include "mq/seed_expander.hpp"
#include "sign/scheme.hpp"
#include "uov/variants.hpp"

namespace mqkit::mqbench {

// The value is the field's order.
enum class Field { gf256 = 256, gf31 = 31, gf16 = 16 };
using mq::Scheme;

inline int order(Field field) { return static_cast<int>(field); }

// A structure of the signer's keys with its expander (the seeded structures'
// only: the others keep the default), as sign --structure names them.
struct SignStructure {
    sign::Structure structure = sign::Structure::plain;
    mq::Expander expander = mq::Expander::aes128ctr;
    bool operator==(const SignStructure&) const = default;
};
inline SignStructure sign_structure(const sign::Parameters& p) {
    return {p.structure, mq::is_seeded(p.structure) ? p.expander : mq::Expander::aes128ctr};
}

// The words of each kind, in the order the refusals list them:
//   Field: 256, 31, 16;  Scheme: uov, rainbow;
//   mq::Form (verify --form, eval --form): standard, alternative, cyclic, lrs;
//   sign::Structure: plain, cyclic, lrs;
//   SignStructure (sign --structure): plain, cyclic, lrs-recurrence,
//   seeded-aes128ctr, seeded-shake256, cyclic-seeded-aes128ctr,
//   cyclic-seeded-shake256, and lrs, seeded, cyclic-seeded (AES-128-CTR).
std::string_view name(Field field);
std::string_view name(Scheme scheme);
std::string_view name(mq::Form form);
std::string_view name(sign::Structure structure);
std::string_view name(SignStructure structure);
std::string_view name(mq::Expander expander);  // aes128ctr, shake256

// What verify measures without --form, and sign without --structure (the
// tables' defaults, mq/forms.hpp).
std::vector<mq::Form> default_verify_forms();
std::vector<SignStructure> default_sign_structures();

// verify --form: the forms of parse_names<mq::Form> and the seeded ones
// (seeded, cyclic-seeded), whose keys are measured once per expander.
std::vector<mq::Form> parse_verify_forms(std::string_view option, std::string_view text);

// --form's list as the tables read it (the seeded forms only with_seeded):
// each alias is told in `notes` ("--form: lrs is taken as lrs-geometric"), a
// structure's word stands for its forms ("plain": standard, alternative).
std::vector<mq::Form> read_forms(std::string_view option, std::string_view text, bool with_seeded,
                                 std::vector<std::string>& notes);
// sign --structure's list likewise: each alias told ("lrs is taken as
// lrs-recurrence"), a form's word stands for its structure ("standard":
// plain), and a seeded structure's word alone for it with each of
// `expanders`. Values once each, in the order read; notes once per word.
std::vector<SignStructure> read_sign_structures(std::string_view option, std::string_view text,
                                                const std::vector<mq::Expander>& expanders,
                                                std::vector<std::string>& notes);

// "standard, alternative, cyclic, lrs-geometric": the words of the forms
// (with the seeded ones or not) for help texts; the defaults' words as a list
// ("standard,alternative,cyclic,lrs-geometric").
std::string form_words_text(bool with_seeded);
std::string default_forms_text();
std::string default_sign_structures_text();

// A form as results name it: the form's word, and for a seeded form its
// expander after a hyphen ("seeded-aes128ctr", "cyclic-seeded-shake256").
std::string form_label(mq::Form form, mq::Expander expander);

// "a,b,c" of the words of T, each once; a UsageError naming `option` otherwise.
template <class T>
std::vector<T> parse_names(std::string_view option, std::string_view text);

template <class T>
std::string join_names(const std::vector<T>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) text += ',';
        text += name(values[i]);
    }
    return text;
}

// --variant: the standard UOV's variants by name, without regard to case
// (uov/variants.hpp: "ov-ip-pkc", the classic one also "OV-Ip-classic"),
// each once; a UsageError naming `option` otherwise.
std::vector<const uov::Variant*> parse_variants(std::string_view option, std::string_view text);
// "OV-Ip,OV-Ip-pkc": the names as the rows and the grid's text write them.
std::string variant_names(const std::vector<const uov::Variant*>& variants);

// The sizes of UOV keys (v, o) and Rainbow keys (v1, o1, o2), each a list,
// and the named parameter sets of --param (mq/parameter_sets.hpp), whose
// shapes come after those of the lists.
struct Sizes {
    std::vector<int> v, o, v1, o1, o2;
    std::vector<const mq::ParameterSet*> sets;
};

// The field of that order, if mqbench has it.
std::optional<Field> field_of_order(int order);

// The options that give the sizes: the scheme they belong to and their help.
struct SizeOption {
    std::string_view name;  // "--v"
    std::vector<int> Sizes::*values;
    Scheme scheme;
    std::string_view help;      // of a list
    std::string_view help_one;  // of one value (eval)
};
std::span<const SizeOption> size_options();

// "--v/--o" or "--v1/--o1/--o2": what a message about a key size names.
std::string size_option_names(Scheme scheme);

// " v=56 o=28 v1= o1= o2=": the sizes' part of a grid's text (and
// " param=uov_56_28,..." after it where --param is given).
std::string sizes_text(const Sizes& sizes);

// "UOV" or "Rainbow", as messages name the scheme.
std::string_view label(Scheme scheme);

}  // namespace mqkit::mqbench
